#pragma once
// The AI corner of the editor pane: the AI button in a fixed 46 x 46 slot 18 px from the top and
// the right of the pane, the points panel under it, and, below both, a layer that lets the mouse
// through and draws what falls outside them: their shadows and the halo of the glowing button.
// Button and panel are built again only when what they show changes, not on every frame.

#include "remember/calendar.h"
#include "ui/editor/ai_button.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tesmora::ui::app {
class Tesmora;
}

namespace tesmora::ui::editor {

class AiShadowLayer;

class AiCorner : public QObject
{
public:
    // The corner's widgets are children of `pane`, laid over its other children.
    AiCorner(app::Tesmora& view, QWidget* pane);

    // Brings the corner up to date for the open note; answers whether the AI button is shown, so
    // that the pane keeps its header clear of it.
    bool refresh(const std::string& note_id);
    // No note open: nothing in the corner.
    void clear();

    const AiButton* button() const { return button_; }
    const QWidget* panel() const { return panel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the button and the panel show; they are built again when it changes.
    struct ShownPoint
    {
        std::string genre;
        std::string texte;
        std::string echeance;
        bool overdue = false;
        bool operator==(const ShownPoint&) const = default;
    };
    struct Shown
    {
        bool english = false;
        std::string note_id;
        remember::AiButtonState state = remember::AiButtonState::Hidden;
        bool panel_open = false;
        std::string signature;
        remember::Date today;
        std::vector<ShownPoint> points;
        bool operator==(const Shown&) const = default;
    };
    static Shown shown_of(const app::Tesmora& view, const AiCornerData& data);

    void drop_widgets();
    void place();

    app::Tesmora& view_;
    QWidget* pane_;
    AiShadowLayer* shadows_;
    QPointer<AiButton> button_;
    QPointer<QWidget> panel_;
    std::optional<Shown> shown_;
    // The note the button has stood for since it last appeared, and since when: its pop plays once
    // per appearance, even when the button is rebuilt for a new state meanwhile.
    std::optional<std::string> present_for_;
    QElapsedTimer present_since_;
};

} // namespace tesmora::ui::editor
