/*
 * Lets assistive technology read and edit the body editor in the offsets of its spoken text rather
 * than those of the document. Questions reach an interface object that answers from the editor's
 * current spoken text: offsets coming in pass through to_editor, positions going out through
 * SpokenText::spoken. Changes take another path: mask_body_updates receives Qt's accessibility
 * events, has spoken_event rewrite those of a body editor, and hands the result to the handler
 * found before it or to Qt. install_body_accessibility must have run for either path to exist.
 */
#include "ui/body/body_accessible.h"

#include "ui/body/body_editor.h"
#include "ui/body/spoken_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>
#include <utility>

namespace tesmora::ui::body {

namespace {

// Keeps no text or offsets of its own: each answer is worked out from the editor when asked, so
// nothing here can go stale after an edit.
class BodyAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface
{
public:
    explicit BodyAccessible(BodyEditor* editor) : QAccessibleWidget(editor, QAccessible::EditableText) {}

    BodyEditor* editor() const { return static_cast<BodyEditor*>(widget()); }

    // Each text interface is a separate base class with its own address inside the object, so the
    // pointer must be cast to that base before it becomes a void pointer.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        st.editable = !editor()->isReadOnly();
        st.readOnly = editor()->isReadOnly();
        st.multiLine = true;
        st.selectableText = true;
        return st;
    }

    // The value of a text field is its whole content, so it has to come from the spoken text; the
    // base class answers for the name, the description and the rest.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) return editor()->spoken_text().text();
        return QAccessibleWidget::text(t);
    }

    // Text.
    QString text(int start, int end) const override
    {
        const QString& spoken = editor()->spoken_text().text();
        // The start is clamped first because it is the lower bound for the end. With 10
        // characters, a request for 12 to 5 becomes 10 to 10 and gives an empty string.
        start = std::clamp(start, 0, static_cast<int>(spoken.size()));
        end = std::clamp(end, start, static_cast<int>(spoken.size()));
        return spoken.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(editor()->spoken_text().text().size()); }

    int cursorPosition() const override
    {
        return editor()->spoken_text().spoken(editor()->textCursor().position());
    }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = editor()->textCursor();
        cursor.setPosition(to_editor(position));
        editor()->setTextCursor(cursor);
    }

    int selectionCount() const override { return editor()->textCursor().hasSelection() ? 1 : 0; }
    // A text cursor holds a single selection, so index 0 is the one that can exist; another index,
    // or no selection, leaves both ends at 0.
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        const QTextCursor cursor = editor()->textCursor();
        if (index != 0 || !cursor.hasSelection()) return;
        // The end is converted towards the end of a mask, so that a selection touching a password
        // is told as covering it in full.
        const SpokenText& spoken = editor()->spoken_text();
        *start = spoken.spoken(cursor.selectionStart());
        *end = spoken.spoken(cursor.selectionEnd(), true);
    }
    // There is no second selection to add, so this replaces the current one.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index != 0) return;
        QTextCursor cursor = editor()->textCursor();
        cursor.clearSelection();
        editor()->setTextCursor(cursor);
    }
    // The anchor goes to the start and the cursor to the end, whatever direction the previous
    // selection had.
    void setSelection(int index, int start, int end) override
    {
        if (index != 0) return;
        QTextCursor cursor = editor()->textCursor();
        cursor.setPosition(to_editor(start));
        cursor.setPosition(to_editor(end, true), QTextCursor::KeepAnchor);
        editor()->setTextCursor(cursor);
    }

    QRect characterRect(int offset) const override
    {
        QTextCursor cursor(editor()->document());
        // cursorRect gives the place of a caret in viewport coordinates. The width comes from the
        // character that follows, at least 1 so that the rectangle is not empty at the end of a
        // line, and the corner is mapped to the screen, which is what the interface asks for.
        cursor.setPosition(to_editor(offset));
        QRect rect = editor()->cursorRect(cursor);
        const QChar c = editor()->document()->characterAt(cursor.position());
        rect.setWidth(std::max(1, QFontMetrics(editor()->font()).horizontalAdvance(c)));
        return QRect(editor()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint at = editor()->viewport()->mapFromGlobal(point);
        return editor()->spoken_text().spoken(editor()->cursorForPosition(at).position());
    }
    void scrollToSubstring(int start, int end) override
    {
        // The end is shown first and the start last, so that a range taller than the view finishes
        // with its start visible. The editor's own cursor moves to the start, and a selection it
        // had is dropped.
        QTextCursor cursor(editor()->document());
        cursor.setPosition(to_editor(end, true));
        editor()->setTextCursor(cursor);
        cursor.setPosition(to_editor(start));
        editor()->setTextCursor(cursor);
        editor()->ensureCursorVisible();
    }
    // One run without attributes over the whole text, wherever it is asked.
    QString attributes(int /*offset*/, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // Editing: a range that reaches into a mask takes the whole password it stands for.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    // Deleting and inserting come through here too, so this one read-only check covers the three.
    // It is needed because a cursor made on the document edits it whatever the widget's read-only
    // flag says.
    void replaceText(int start, int end, const QString& text) override
    {
        if (editor()->isReadOnly()) return;
        QTextCursor cursor(editor()->document());
        cursor.setPosition(to_editor(start));
        cursor.setPosition(to_editor(end, true), QTextCursor::KeepAnchor);
        cursor.insertText(text);
    }

private:
    // Clamps twice, since a client may send offsets from an older text. The document's character
    // count includes its final paragraph separator: for "abc" it is 4, and the last valid cursor
    // position is 3.
    int to_editor(int spoken, bool towards_end = false) const
    {
        const SpokenText& text = editor()->spoken_text();
        const int position =
            text.editor(std::clamp(spoken, 0, static_cast<int>(text.text().size())), towards_end);
        return std::clamp(position, 0, std::max(0, editor()->document()->characterCount() - 1));
    }
};

// Qt asks this for objects of many kinds; null leaves the others to their own factories. The
// interface returned then belongs to Qt.
QAccessibleInterface* body_accessible(const QString&, QObject* object)
{
    auto* editor = qobject_cast<BodyEditor*>(object);
    return editor ? new BodyAccessible(editor) : nullptr;
}

// The handler that was in place before ours, or null when updates went straight to Qt.
QAccessible::UpdateHandler updates_after_masking = nullptr;

void mask_body_updates(QAccessibleEvent* event)
{
    // Owns the rewritten event until the handler has returned, as `told` may point into it.
    const std::unique_ptr<QAccessibleEvent> spoken = spoken_event(*event);
    QAccessibleEvent* told = spoken ? spoken.get() : event;
    if (updates_after_masking) {
        updates_after_masking(told);
        return;
    }
    // Qt's own way to the platform, which this handler stands in front of.
    QAccessible::installUpdateHandler(nullptr);
    // With this handler still installed, the call would come straight back here and never end.
    QAccessible::updateAccessibility(told);
    QAccessible::installUpdateHandler(mask_body_updates);
}

} // namespace

std::unique_ptr<QAccessibleEvent> spoken_event(QAccessibleEvent& event)
{
    auto* editor = qobject_cast<BodyEditor*>(event.object());
    if (!editor) return nullptr;
    // Read now, not from the editor's copy: the change being reported has not reached it yet.
    const SpokenText spoken = editor->spoken_text_now();
    // With nothing masked the original event can go out as it stands, which null tells the caller.
    if (!spoken.masks_anything()) return nullptr;
    QObject* object = event.object();
    // The spoken text of a changed range of the editor, a password touched in full.
    const auto changed = [&](int position, qsizetype size) {
        // The length is taken from the two converted ends, not from `size`, because a mask need
        // not be as long as the password under it.
        const int start = spoken.spoken(position);
        const int end = spoken.spoken(position + static_cast<int>(size), true);
        return std::pair{start, spoken.text().mid(start, end - start)};
    };
    switch (event.type()) {
    case QAccessible::TextInserted: {
        const auto& inserted = static_cast<const QAccessibleTextInsertEvent&>(event);
        const auto [start, text] = changed(inserted.changePosition(), inserted.textInserted().size());
        return std::make_unique<QAccessibleTextInsertEvent>(object, start, text);
    }
    case QAccessible::TextRemoved: {
        const auto& removed = static_cast<const QAccessibleTextRemoveEvent&>(event);
        return std::make_unique<QAccessibleTextRemoveEvent>(object, spoken.spoken(removed.changePosition()),
                                                            removed.textRemoved());
    }
    case QAccessible::TextUpdated: {
        const auto& updated = static_cast<const QAccessibleTextUpdateEvent&>(event);
        // Measured by the inserted text, since that is what the document holds at this position
        // now.
        const auto [start, text] = changed(updated.changePosition(), updated.textInserted().size());
        return std::make_unique<QAccessibleTextUpdateEvent>(object, start, updated.textRemoved(), text);
    }
    case QAccessible::TextCaretMoved: {
        const auto& moved = static_cast<const QAccessibleTextCursorEvent&>(event);
        return std::make_unique<QAccessibleTextCursorEvent>(object, spoken.spoken(moved.cursorPosition()));
    }
    case QAccessible::TextSelectionChanged: {
        const auto& selected = static_cast<const QAccessibleTextSelectionEvent&>(event);
        auto told = std::make_unique<QAccessibleTextSelectionEvent>(
            object, spoken.spoken(selected.selectionStart()), spoken.spoken(selected.selectionEnd(), true));
        // The constructor puts the cursor at the selection's end; a selection made backwards has
        // it at the start, so it is set from the original event.
        told->setCursorPosition(spoken.spoken(selected.cursorPosition()));
        return told;
    }
    default:
        return nullptr;
    }
}

void install_body_accessibility()
{
    // Once per process, however many windows are made.
    [[maybe_unused]] static const bool factory = [] {
        QAccessible::installFactory(body_accessible);
        return true;
    }();
    const QAccessible::UpdateHandler current = QAccessible::installUpdateHandler(mask_body_updates);
    // On a second call the handler found is this one, and keeping it would make it forward to
    // itself for ever. Another handler installed in between is kept and called after the masking.
    if (current != mask_body_updates) updates_after_masking = current;
}

} // namespace tesmora::ui::body
