#pragma once
// The two keyboard actions of the window and their bindings, and the hold a full-window overlay
// keeps on the keyboard while it is shown.

#include "ui/kit/focus_order.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QWidget;

namespace tesmora::ui::process {

struct KeyBinding
{
    std::string_view keystroke;
    std::string_view action;
    std::string_view context;
};

// Each fires only while the keyboard focus is inside the root view (its key context) and no
// full-window overlay holds the keyboard (KeyboardHold).
inline constexpr KeyBinding KEY_BINDINGS[] = {
    {"ctrl-n", "tesmora::NewNote", "Tesmora"},
    {"ctrl-f", "tesmora::FocusSearch", "Tesmora"},
};

// Keystroke text as the bindings write it ("ctrl-n", "ctrl-shift-f", "alt-enter"): modifiers and one
// key joined by "-". None when a part is not a known modifier or key.
std::optional<QKeySequence> parse_keystroke(std::string_view text);

// A full-window overlay owns the keyboard while it is shown, so that nothing is typed into what the
// user cannot see:
// - it takes the focus (`focus`, inside the overlay) when it shows, and a focus that moves to
//   another widget of its window meanwhile comes back to it;
// - a key pressed inside it never fires a binding of the window: the overlay takes the shortcut's
//   override, so the key goes to the focused widget as an ordinary key;
// - Escape that no widget inside it took calls `on_escape`;
// - the popups given (the body editor's completion) are hidden while it is shown;
// - when it hides, the focus goes back to the control that had it before the overlay showed (the
//   thumbnail that opened the viewer), or to the nearest control where that one is gone.
// Overlays shown over one another hold the keyboard in turn: the last shown holds it, and the one
// beneath takes it back when that one hides. The hold lives as long as the overlay.
class KeyboardHold : public QObject
{
public:
    KeyboardHold(QWidget* overlay, QWidget* focus, std::function<void()> on_escape);
    ~KeyboardHold() override;

    void hide_while_held(QWidget* popup);
    // Whether this hold has the keyboard now: its overlay is shown and none shown after it.
    bool holding() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void take();
    void release();
    void remember_opener();
    void focus_changed(QWidget* now);

    QWidget* overlay_;
    QPointer<QWidget> focus_;
    // The last widget of the window outside the overlay that had the focus, and where to give the
    // focus back when the overlay hides.
    QPointer<QWidget> opener_;
    kit::FocusReturn return_;
    std::function<void()> on_escape_;
    std::vector<QPointer<QWidget>> popups_;
};

} // namespace tesmora::ui::process
