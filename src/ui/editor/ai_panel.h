#pragma once
// The "À retenir" / "Worth remembering" panel under the AI button: the open note's visible points,
// each with its kind, its due date when it has one, and the buttons that mark it done or snooze it
// for three hours.

class QWidget;

namespace tesmora::ui::app {
class Tesmora;
}

namespace tesmora::ui::editor {

struct AiCornerData;

inline constexpr int AI_PANEL_WIDTH = 460;
inline constexpr int AI_PANEL_MAX_HEIGHT = 420;

// The panel's width in a pane `pane_width` wide: 460 px, or less in a pane too narrow for it with
// `margin` on either side.
int ai_panel_width(int pane_width, int margin);

// The panel while the view has it open, else null, `width` wide. It is as tall as its rows up to
// 420 px and scrolls beyond; while the note is analysed with no point yet it says so.
QWidget* render_ai_panel(app::Tesmora& view, const AiCornerData& data, int width, QWidget* parent = nullptr);

} // namespace tesmora::ui::editor
