/*
 * A plain text editor that talks to its callers in byte offsets of the stored text, while Qt
 * counts UTF-16 positions in the document. The conversions rest on text(), a copy cached under
 * generation_, a counter that goes up with each content change; spoken_text() is cached under the
 * same counter. Tab is settled in event(), before keyPressEvent sees the other keys. Typed text
 * may start a timer that leads to request_completions and its menu, and apply_completion writes
 * the choice only if the document has not changed since.
 */
#include "ui/body/body_editor.h"

#include "analysis/list_items.h"
#include "analysis/tasks.h"
#include "ui/body/body_accessible.h"
#include "ui/body/body_highlighter.h"
#include "ui/body/completion_menu.h"
#include "ui/body/document_text.h"
#include "ui/body/text_offsets.h"
#include "ui/theme/theme.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QCompleter>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

namespace tesmora::ui::body {

BodyEditor::BodyEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    install_body_accessibility();
    auto* document = new QTextDocument(this);
    // QPlainTextEdit refuses a document whose layout is not a plain text one, so the layout must
    // be set before the document is handed over.
    document->setDocumentLayout(new FixedLineLayout(document));
    setDocument(document);
    // Formats count too (the highlighter re-formats the blocks an edit touched): a read too many,
    // never one too few.
    connect(document, &QTextDocument::contentsChange, this, [this] { ++generation_; });
    highlighter_ = new BodyHighlighter(document);
    {
        // Formatting is no edit, but QSyntaxHighlighter reports it as a content change, which
        // QPlainTextEdit turns into textChanged. Its first pass would come from the event loop,
        // after a note may already be shown: run it now, with nothing to report it to.
        const QSignalBlocker quiet(this);
        highlighter_->rehighlight();
    }
    menu_ = new CompletionMenu(this);
    completion_timer_ = new QTimer(this);
    // Started again at each triggering keystroke, the timer fires once, after the last of a quick
    // series.
    completion_timer_->setSingleShot(true);
    connect(completion_timer_, &QTimer::timeout, this, &BodyEditor::request_completions);
    connect(menu_, &CompletionMenu::chosen, this, &BodyEditor::apply_completion);

    setFrameShape(QFrame::NoFrame);
    QFont body_font(theme::theme().font_family);
    body_font.setPixelSize(16);
    setFont(body_font);
}

BodyEditor::~BodyEditor() = default;

// The cache depends on two things, the text's generation and the list of confirmed passwords,
// because the list can change with no edit. The reference points at the cache itself: a later call
// may overwrite what it shows.
const SpokenText& BodyEditor::spoken_text() const
{
    static const std::vector<std::string> none;
    const std::vector<std::string>& confirmed = confirmed_ ? confirmed_() : none;
    if (spoken_read_ != generation_ || spoken_confirmed_ != confirmed) {
        spoken_ = SpokenText(text(), confirmed);
        spoken_read_ = generation_;
        spoken_confirmed_ = confirmed;
    }
    return spoken_;
}

// Reads the document and passes by both caches. During a change generation_ may not have moved
// yet, and text() would then still give the text from before it. Each call pays for a full read.
SpokenText BodyEditor::spoken_text_now() const
{
    static const std::vector<std::string> none;
    return SpokenText(document_text(*document()), confirmed_ ? confirmed_() : none);
}

// The document is converted at most once per generation; further calls return copies of the same
// string.
std::string BodyEditor::text() const
{
    if (text_read_ != generation_) {
        text_ = document_text(*document());
        text_read_ = generation_;
    }
    return text_;
}

void BodyEditor::set_text(std::string_view text)
{
    // A menu or a pending request belongs to the old text and must not appear over the new one.
    // setPlainText also empties the undo history, so undo cannot bring the previous text back.
    menu_->hide();
    completion_timer_->stop();
    setPlainText(to_document_text(text));
}

// Replaces the selection if there is one, leaves the cursor after the new text, and can be undone,
// unlike set_text.
void BodyEditor::insert_text(std::string_view text)
{
    QTextCursor cursor = textCursor();
    cursor.insertText(to_document_text(text));
    setTextCursor(cursor);
}

// Uses the cached text when it is current and otherwise counts from the raw document, without
// filling the cache. With "é" before the cursor, position 1 is byte 2.
std::size_t BodyEditor::cursor_byte() const
{
    const int position = textCursor().position();
    if (text_read_ == generation_) return byte_offset(text_, position);
    // At a keystroke the text has not been read since it changed: counting its bytes up to the
    // cursor costs a tenth of reading it.
    const QString raw = document()->toRawText();
    return stored_length(QStringView(raw).left(std::min<qsizetype>(position, raw.size())));
}

// The cursor is a fresh one, so an existing selection is dropped.
void BodyEditor::set_cursor_byte(std::size_t byte)
{
    QTextCursor cursor(document());
    cursor.setPosition(utf16_position(text(), byte));
    setTextCursor(cursor);
}

// Equal to cursor_byte() when nothing is selected.
std::size_t BodyEditor::anchor_byte() const
{
    return byte_offset(text(), textCursor().anchor());
}

// The order of the two is kept: anchor 8 and position 3 select bytes 3 to 8 with the cursor at 3.
void BodyEditor::set_selection_bytes(std::size_t anchor, std::size_t position)
{
    const std::string& current = text();
    QTextCursor cursor(document());
    cursor.setPosition(utf16_position(current, anchor));
    cursor.setPosition(utf16_position(current, position), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

BodyEditor::TopLine BodyEditor::top_line() const
{
    const QTextBlock top = firstVisibleBlock();
    if (!top.isValid()) return {};
    // The scroll bar counts visual lines, those of a wrapped block included.
    return TopLine{top.blockNumber(), std::max(verticalScrollBar()->value() - top.firstLineNumber(), 0)};
}

void BodyEditor::set_top_line(TopLine top)
{
    const QTextBlock block = document()->findBlockByNumber(top.line);
    if (!block.isValid()) return;
    // The block may wrap into fewer lines than when the place was taken: 4 lines into a block that
    // now has 2 becomes 1. The inner max keeps the clamp's range valid for a block with no lines.
    const int into = std::clamp(top.lines_into, 0, std::max(block.lineCount() - 1, 0));
    verticalScrollBar()->setValue(block.firstLineNumber() + into);
}

QRect BodyEditor::byte_rect(std::size_t byte) const
{
    QTextCursor cursor(document());
    cursor.setPosition(utf16_position(text(), byte));
    return cursorRect(cursor);
}

// Finds the top of the blocks around the viewport, up to `reach` pixels beyond it on both sides.
// The rule to keep is that tops[i] belongs to block first + i, which slot_point relies on for its
// index.
BodyEditor::LaidOutBlocks BodyEditor::laid_out_blocks(qreal reach) const
{
    LaidOutBlocks laid;
    const QTextBlock first = firstVisibleBlock();
    if (!first.isValid()) return laid;
    const QPointF offset = contentOffset();
    laid.left = offset.x();
    const qreal bottom = viewport()->height() + reach;
    std::vector<qreal> above;
    qreal y = offset.y();
    // Going up, the height is subtracted before the top is stored. From y = 0 with a reach of 50
    // and blocks 24 high, this stores -24, -48 and -72, then stops; if the first visible block is
    // 5, laid.first is 2. A hidden block adds no height but still gets its entry, or the numbering
    // would slip.
    for (QTextBlock block = first.previous(); block.isValid() && y > -reach; block = block.previous()) {
        if (block.isVisible()) y -= blockBoundingRect(block).height();
        above.push_back(y);
    }
    laid.first = first.blockNumber() - static_cast<int>(above.size());
    // The walk upwards met the nearest block first, so its tops are reversed to run down the page.
    laid.tops.assign(above.rbegin(), above.rend());
    y = offset.y();
    for (QTextBlock block = first; block.isValid() && y < bottom; block = block.next()) {
        laid.tops.push_back(y);
        if (block.isVisible()) y += blockBoundingRect(block).height();
    }
    return laid;
}

std::optional<QPointF> BodyEditor::slot_point(const LaidOutBlocks& laid, int block_number,
                                              int position_in_block) const
{
    // No point is given for a block outside the measured range or one with no lines laid out yet.
    if (!laid.contains(block_number)) return std::nullopt;
    const QTextBlock block = document()->findBlockByNumber(block_number);
    const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    if (!layout || layout->lineCount() == 0) return std::nullopt;
    // A block's length counts its separator, so length - 1 is the place just after its last
    // character.
    const int column = std::clamp(position_in_block, 0, std::max(block.length() - 1, 0));
    QTextLine line = layout->lineForTextPosition(column);
    if (!line.isValid()) line = layout->lineAt(layout->lineCount() - 1);
    const qreal x = laid.left + layout->position().x() + line.cursorToX(column);
    // Visual lines are spaced by LINE_HEIGHT rather than by the layout's own line positions: the
    // third line, number 2, lies two heights below the first.
    const qreal y = laid.tops[static_cast<std::size_t>(block_number - laid.first)] + layout->position().y() +
                    line.lineNumber() * LINE_HEIGHT;
    return QPointF(x, y);
}

void BodyEditor::set_highlights(const std::vector<EditorHighlight>& highlights)
{
    set_highlights(text(), highlights);
}

void BodyEditor::set_highlights(std::string_view text, const std::vector<EditorHighlight>& highlights)
{
    // Re-formatted blocks come back as content changes; they must not read as edits.
    const QSignalBlocker quiet(this);
    // The blocker silences the editor, not its document, so the formatting still raises
    // generation_. The text is the same, so the number is put back, and the cached texts stay
    // valid instead of being read again after each highlighting.
    const uint64_t generation = generation_;
    highlighter_->set_highlights(text, highlights);
    generation_ = generation;
}

// A null provider turns completion off: both the key handler and the timer's request check for it.
void BodyEditor::set_completion_provider(std::shared_ptr<CompletionProvider> provider)
{
    provider_ = std::move(provider);
}

QCompleter* BodyEditor::completer() const
{
    return menu_->completer();
}

// Tab has to be caught here, because QWidget handles it as a focus key before keyPressEvent. It
// shifts a list line if it can and otherwise moves the focus; with Ctrl it goes straight to the
// focus, and with Alt it is left to the base class.
bool BodyEditor::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // The completion menu's Tab reaches the editor first, to be left to the menu.
        if (tab && !menu_->visible() && !(key->modifiers() & Qt::AltModifier)) {
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            key->accept();
            // After arriving by Tab, a further Tab goes on to the next widget, so walking through
            // the window with the keyboard does not indent a list line on the way.
            if (!walked_in_ && !(key->modifiers() & Qt::ControlModifier) && shift_list_line(back))
                return true;
            // QPlainTextEdit keeps the focus for its own Tab: the widget's own step is asked. With
            // nowhere to go the focus stays in the editor, and the Tab is used up either way.
            (void)QWidget::focusNextPrevChild(!back); // NOLINT(bugprone-parent-virtual-call)
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void BodyEditor::focusInEvent(QFocusEvent* event)
{
    walked_in_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QPlainTextEdit::focusInEvent(event);
}

void BodyEditor::mousePressEvent(QMouseEvent* event)
{
    // A click in an editor that already has the focus brings no focus event, so the flag is
    // cleared here as well.
    walked_in_ = false;
    QPlainTextEdit::mousePressEvent(event);
}

// Returns false when there is nothing to shift, and the caller then moves the focus: a selection
// over several blocks, a line that is no list item or task, or an unindented line asked to go
// back.
bool BodyEditor::shift_list_line(bool back)
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection() && document()->findBlock(cursor.anchor()) != cursor.block()) return false;
    const QTextBlock block = cursor.block();
    const QString line = block.text();
    const QByteArray bytes = line.toUtf8();
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (!analysis::parse_task_line(text) && !analysis::strip_list_marker(text)) return false;
    // A separate cursor at the start of the line does the edit, so the user's own cursor and
    // selection are not replaced.
    QTextCursor edit(block);
    if (!back) {
        edit.insertText(QString::fromLatin1(LIST_INDENT.data(), qsizetype(LIST_INDENT.size())));
        return true;
    }
    // Takes off one tab, or as many leading spaces as there are up to the length of LIST_INDENT; a
    // line with a single space loses just that one.
    int taken = 0;
    if (line.startsWith(QLatin1Char('\t')))
        taken = 1;
    else
        while (taken < static_cast<int>(LIST_INDENT.size()) && taken < line.size() &&
               line[taken] == QLatin1Char(' '))
            ++taken;
    if (taken == 0) return false;
    edit.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, taken);
    edit.removeSelectedText();
    return true;
}

void BodyEditor::keyPressEvent(QKeyEvent* event)
{
    // Any other key is the user at work in the text: Tab may shift a list line from now on. A
    // modifier alone is not (Shift comes before Shift+Tab).
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        break;
    default:
        walked_in_ = false;
        break;
    }
    if (menu_->visible()) {
        switch (event->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
            // The menu's own keys: the completer acts on them.
            event->ignore();
            return;
        default:
            break;
        }
    }
    // The base class goes first, so that cursor_byte() below already counts the typed character.
    QPlainTextEdit::keyPressEvent(event);
    // Keys that carry no text, such as the arrows, leave the menu and the timer as they are.
    if (!provider_ || event->text().isEmpty()) return;
    const QByteArray inserted = event->text().toUtf8();
    if (provider_->is_completion_trigger(cursor_byte(),
                                         std::string_view(inserted.constData(), inserted.size()))) {
        completion_timer_->start(provider_->delay());
    } else {
        completion_timer_->stop();
        menu_->hide();
    }
}

void BodyEditor::request_completions()
{
    if (!provider_) return;
    // The text and its revision are saved together: the offsets in the items refer to this copy,
    // and apply_completion uses the revision to tell whether it still matches.
    completion_text_ = text();
    completion_revision_ = document()->revision();
    const std::size_t cursor = byte_offset(completion_text_, textCursor().position());
    menu_->show_items(provider_->completions(completion_text_, cursor), cursorRect());
}

void BodyEditor::apply_completion(int index)
{
    menu_->hide();
    const auto& items = menu_->items();
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return;
    // Items computed on an older text would replace the wrong bytes.
    if (document()->revision() != completion_revision_) return;
    const CompletionEdit& edit = items[static_cast<std::size_t>(index)].edit;
    QTextCursor cursor(document());
    // Selecting the range and inserting over it makes one undo step. In "see foo", an edit of
    // bytes 4 to 7 with "foobar" gives "see foobar", the cursor after it.
    cursor.setPosition(utf16_position(completion_text_, edit.start));
    cursor.setPosition(utf16_position(completion_text_, edit.end), QTextCursor::KeepAnchor);
    cursor.insertText(to_document_text(edit.new_text));
    setTextCursor(cursor);
}

void BodyEditor::insertFromMimeData(const QMimeData* source)
{
    // Only a paste of the clipboard goes to the owner; a drop carries its own data.
    const bool from_clipboard =
        source && source == QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    // The handler returns true when it has dealt with the paste; without one, or on false, Qt
    // inserts the data as usual.
    if (from_clipboard && paste_handler_ && paste_handler_()) return;
    QPlainTextEdit::insertFromMimeData(source);
}

bool BodyEditor::canInsertFromMimeData(const QMimeData* source) const
{
    // Qt asks this before it offers Paste or accepts a drag. Plain text editing would turn down an
    // image alone, and Paste would then be greyed out although paste_handler_ may take it.
    return QPlainTextEdit::canInsertFromMimeData(source) || source->hasImage() || source->hasUrls();
}

// Null when the editor is of another kind, or is itself null.
BodyEditor* as_body_editor(QPlainTextEdit* editor)
{
    return qobject_cast<BodyEditor*>(editor);
}

// For callers that know the editor is a BodyEditor: the assertion disappears in release builds, so
// use as_body_editor where it may be something else.
BodyEditor& as_body(QPlainTextEdit* editor)
{
    BodyEditor* body = as_body_editor(editor);
    Q_ASSERT(body);
    return *body;
}

} // namespace tesmora::ui::body
