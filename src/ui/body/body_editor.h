#pragma once
// The multi-line body editor. Everything the workspace does with the note body goes through this
// class, which speaks the core's language: UTF-8 text, byte offsets, highlight ranges by bytes. It
// reads its text back exactly as it was set (see document_text.h), lays lines out LINE_HEIGHT
// pixels apart, draws the highlight set, asks a completion provider for items while the user types,
// and lets its owner take a paste from the clipboard first.

#include "ui/body/completion.h"
#include "ui/body/fixed_line_layout.h"
#include "ui/body/highlight.h"
#include "ui/body/spoken_text.h"

#include <QPlainTextEdit>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QCompleter;
class QTimer;

namespace tesmora::ui::body {

class BodyHighlighter;
class CompletionMenu;

class BodyEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit BodyEditor(QWidget* parent = nullptr);
    ~BodyEditor() override;

    // Read from the document once per change of its text.
    std::string text() const;
    // Changes with every change of the text (a new highlight set leaves it as it is).
    uint64_t text_generation() const { return generation_; }
    // Replaces the whole text; the editor reports it as a change like any other.
    void set_text(std::string_view text);
    // Inserts at the cursor, over the selection, as the user's own edit (it can be undone).
    void insert_text(std::string_view text);

    std::size_t cursor_byte() const;
    // Where the selection began: the cursor's own offset when nothing is selected.
    std::size_t anchor_byte() const;
    // Puts the cursor at the byte offset, without selection.
    void set_cursor_byte(std::size_t byte);
    // Selects from `anchor` to `position` (the cursor), byte offsets of text().
    void set_selection_bytes(std::size_t anchor, std::size_t position);

    // The scroll: the line (block) of text() at the top of the viewport, and how many of its visual
    // lines are scrolled past.
    struct TopLine
    {
        int line = 0;
        int lines_into = 0;
    };
    TopLine top_line() const;
    // Scrolls so that `top` stands at the top of the viewport, as far as the text allows.
    void set_top_line(TopLine top);
    // The cursor rectangle a byte offset would have, in viewport coordinates.
    QRect byte_rect(std::size_t byte) const;
    static constexpr int line_height() { return LINE_HEIGHT; }

    // The blocks laid out for display: those that lie within `reach` pixels above or below the
    // viewport, with the top of each in viewport coordinates. Each line of text() is one block.
    struct LaidOutBlocks
    {
        int first = 0;
        std::vector<qreal> tops;
        qreal left = 0;
        bool contains(int number) const
        {
            return number >= first && number - first < static_cast<int>(tops.size());
        }
    };
    LaidOutBlocks laid_out_blocks(qreal reach) const;
    // The top-left of the line slot that holds a document position of a laid-out block, in viewport
    // coordinates (x at the position, y at the top of its visual line); none outside `laid`.
    std::optional<QPointF> slot_point(const LaidOutBlocks& laid, int block_number,
                                      int position_in_block) const;

    // Replaces the highlight set; the ranges are byte offsets of text().
    void set_highlights(const std::vector<EditorHighlight>& highlights);
    void set_highlights(std::string_view text, const std::vector<EditorHighlight>& highlights);
    BodyHighlighter* highlighter() const { return highlighter_; }

    void set_completion_provider(std::shared_ptr<CompletionProvider> provider);
    CompletionProvider* completion_provider() const { return provider_.get(); }
    CompletionMenu* completion_menu() const { return menu_; }
    QCompleter* completer() const;

    // Where the editor learns the confirmed passwords of the note it holds (its `secrets.yes`), at
    // the moment it needs them: its spoken text (what assistive technology reads) masks them.
    void set_confirmed_passwords(std::function<const std::vector<std::string>&()> confirmed)
    {
        confirmed_ = std::move(confirmed);
    }
    // The text as assistive technology reads it, kept for the text and passwords it was made of.
    const SpokenText& spoken_text() const;
    // The same, made of the document as it is this moment (while a change is being reported).
    SpokenText spoken_text_now() const;

    // Runs before the editor's own paste of the clipboard; when it answers true the paste is taken.
    void set_paste_handler(std::function<bool()> handler) { paste_handler_ = std::move(handler); }

    // The two spaces Tab puts before a list line.
    static constexpr std::string_view LIST_INDENT = "  ";

protected:
    // Tab and Shift+Tab go on to the next or the previous control, as everywhere in the window: the
    // editor does not keep the keyboard, and a walk with Tab writes nothing into the note. While the
    // user writes on a list line (a task, a bullet) they shift that line instead, as outliners do;
    // Ctrl+Tab and Ctrl+Shift+Tab leave even then. While the completion menu shows, Tab takes its
    // item.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

private:
    void request_completions();
    void apply_completion(int index);
    // Shifts the cursor's line by LIST_INDENT (back: takes it away) when it is a list line; false
    // when it is none, or has nothing to take away.
    bool shift_list_line(bool back);

    BodyHighlighter* highlighter_;
    CompletionMenu* menu_;
    QTimer* completion_timer_;
    std::shared_ptr<CompletionProvider> provider_;
    std::function<bool()> paste_handler_;
    // Reached by a walk with Tab and not written in since: Tab goes on, whatever the line.
    bool walked_in_ = false;
    // The text the shown items were computed on, and the document revision it belongs to.
    std::string completion_text_;
    int completion_revision_ = -1;
    // The text as of generation text_read_ (0: never read).
    uint64_t generation_ = 1;
    mutable std::string text_;
    mutable uint64_t text_read_ = 0;
    std::function<const std::vector<std::string>&()> confirmed_;
    mutable SpokenText spoken_;
    mutable uint64_t spoken_read_ = 0;
    mutable std::vector<std::string> spoken_confirmed_;
};

// The body editor behind the root view's editor pointer, or null when it is another widget.
BodyEditor* as_body_editor(QPlainTextEdit* editor);
// The same for the root view's own editor, which always is one.
BodyEditor& as_body(QPlainTextEdit* editor);

} // namespace tesmora::ui::body
