#pragma once
// The AI button of the editor's corner: a dark glass square with a sparkle that pulses while the
// open note is being analysed, glows while the note has points the user has not looked at yet, and
// rests otherwise. It pops in each time it appears for a note, and toggles the points panel.

#include "records/records.h"
#include "remember/ai_panel.h"
#include "ui/kit/box.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QVariantAnimation;

namespace tesmora::ui::app {
class Tesmora;
}

namespace tesmora::ui::kit {
class SparkleIcon;
}

namespace tesmora::ui::editor {

// What the corner shows for the open note.
struct AiCornerData
{
    std::string note_id;
    bool busy = false;
    // The points neither done nor snoozed, in stored order.
    std::vector<records::Point> points;
    // What opening the panel acknowledges: changes with the visible texts.
    std::string signature;
    remember::AiButtonState state = remember::AiButtonState::Hidden;
};

AiCornerData ai_corner_data(const app::Tesmora& view, const std::string& note_id);

inline constexpr int AI_BUTTON_SIZE = 46;
inline constexpr int POP_MILLIS = 420;
// The button's size factor at progress p (0 to 1) of its pop: up to 1.25, back to 0.95, then 1.
double pop_scale(double p);

class AiButton : public kit::Box
{
public:
    AiButton(const AiCornerData& data, bool panel_open, QWidget* parent = nullptr);

    // The centre of the fixed 46 x 46 slot the button stands in; its pop grows and shrinks around it.
    void set_slot_center(QPoint center);
    // Plays the pop from `elapsed_ms` on; at or past its end the button simply has its size.
    void start_pop(int elapsed_ms);
    // How bright the halo of the glowing state is now (0 to 1), none in the other states.
    std::optional<qreal> glow() const;
    // Called on every frame that moves the button or its halo, for what draws around it.
    std::function<void()> on_frame;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void set_scale(double scale);

    QString note_id_;
    QWidget* halo_ = nullptr;
    kit::SparkleIcon* sparkle_ = nullptr;
    QVariantAnimation* pop_ = nullptr;
    std::optional<qreal> glow_;
    QPoint center_{AI_BUTTON_SIZE / 2, AI_BUTTON_SIZE / 2};
    double scale_ = 1.0;
};

// The button for the open note when it has visible points or is being analysed, else null. The
// pop starts `pop_elapsed_ms` in (at POP_MILLIS or later: no pop).
AiButton* render_ai_button(app::Tesmora& view, const AiCornerData& data, int pop_elapsed_ms,
                           QWidget* parent = nullptr);

} // namespace tesmora::ui::editor
