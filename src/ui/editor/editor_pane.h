#pragma once
// The editor pane of the notes screen: the open note's header line (folder, last edit, pin, move to
// trash with its confirmation), the title input, the suggestion banners, the body editor with the
// layer of inline blocks over it and the note's task list, with the AI corner floating in the top
// right; or, with no note open, the empty state with its new-note button.

#include "ui/app/screen.h"
#include "ui/kit/focus_order.h"

class QHBoxLayout;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace tesmora::records {
struct ListedNote;
}

namespace tesmora::ui::theme {
class IconView;
}

namespace tesmora::ui::kit {
class Box;
class ElidedLabel;
} // namespace tesmora::ui::kit

namespace tesmora::ui::tasks {
class NoteTaskList;
}

namespace tesmora::ui::inline_blocks {
class InlineLayer;
}

namespace tesmora::ui::editor {

class AiCorner;
class SuggestionBanners;

class EditorPane : public app::Screen
{
public:
    explicit EditorPane(app::Tesmora& view, QWidget* parent = nullptr);

    void refresh() override;

    inline_blocks::InlineLayer* inline_layer() const { return inline_layer_; }
    // The pane gives way to the window: narrower than its content, it clips it.
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape cancels the question "Mettre à la corbeille?".
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* build_empty_state();
    QWidget* build_note_page();
    QWidget* build_header();
    // Writes the editor box's bounds into the root view's cell, flagging a change of its width.
    void measure_editor_box();
    // The header line: the note's folder and time with its buttons, or the question with its answers.
    void show_header(const app::Tesmora& view, const records::ListedNote& note);

    QStackedLayout* pages_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* empty_text_ = nullptr;
    QLabel* new_note_label_ = nullptr;
    QWidget* note_page_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QHBoxLayout* header_row_ = nullptr;

    theme::IconView* folder_icon_ = nullptr;
    kit::ElidedLabel* folder_label_ = nullptr;
    QLabel* dot_ = nullptr;
    kit::ElidedLabel* edited_label_ = nullptr;
    kit::Box* pin_ = nullptr;
    theme::IconView* pin_icon_ = nullptr;
    kit::Box* delete_ = nullptr;
    kit::ElidedLabel* question_ = nullptr;
    kit::Box* confirm_yes_ = nullptr;
    kit::Box* confirm_no_ = nullptr;
    // While the question shows its answers hold the focus; it goes back where it was after.
    bool confirming_shown_ = false;
    kit::FocusReturn before_confirm_;
    SuggestionBanners* banners_ = nullptr;
    QWidget* editor_box_ = nullptr;
    // The editor box's place in the column: it reaches into the column's left margin by the split
    // markers' gutter.
    class GutterItem* editor_item_ = nullptr;
    inline_blocks::InlineLayer* inline_layer_ = nullptr;
    tasks::NoteTaskList* note_tasks_ = nullptr;
    AiCorner* ai_corner_ = nullptr;
};

} // namespace tesmora::ui::editor
