#pragma once
// The two keyboard actions of the window and their bindings.

#include <QKeySequence>

#include <optional>
#include <string_view>

namespace tesmora::ui::app {

struct KeyBinding
{
    std::string_view keystroke;
    std::string_view action;
    std::string_view context;
};

// Each fires only while the keyboard focus is inside the root view (its key context).
inline constexpr KeyBinding KEY_BINDINGS[] = {
    {"ctrl-n", "tesmora::NewNote", "Tesmora"},
    {"ctrl-f", "tesmora::FocusSearch", "Tesmora"},
};

// Keystroke text as the bindings write it ("ctrl-n", "ctrl-shift-f", "alt-enter"): modifiers and one
// key joined by "-". None when a part is not a known modifier or key.
std::optional<QKeySequence> parse_keystroke(std::string_view text);

} // namespace tesmora::ui::app
