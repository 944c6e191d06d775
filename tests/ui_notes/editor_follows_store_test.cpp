// The editor refilled with the open note as another connection wrote it, by each path that does
// so: the tick over a clean editor, the merge of an autosave with typing not yet written, a task
// added to the open tasks note. Lines are inserted above what the user looks at: the cursor, the
// selection and the scroll stay with the user's lines.
#include "notes_fixture.h"

#include <QScrollBar>
#include <QTextBlock>

#include <fmt/format.h>

#include <functional>

using namespace tesmora;
using namespace tesmora::ui;
using tesmora::ui::testing::NotesTest;

namespace {

class EditorFollowsStore : public NotesTest
{
protected:
    static std::string numbered_lines(int count)
    {
        std::string text;
        for (int n = 0; n < count; ++n)
            text += fmt::format("{}ligne {}", n == 0 ? "" : "\n", n);
        return text;
    }

    QTextBlock block(int number) { return body().document()->findBlockByNumber(number); }

    // The line at the top of the editor's viewport.
    QTextBlock top_block() { return body().cursorForPosition(QPoint(4, 4)).block(); }

    // Selects from `anchor_column` of line `anchor_line` to `column` of line `line`.
    void select(int anchor_line, int anchor_column, int line, int column)
    {
        QTextCursor cursor(body().document());
        cursor.setPosition(block(anchor_line).position() + anchor_column);
        cursor.setPosition(block(line).position() + column, QTextCursor::KeepAnchor);
        body().setTextCursor(cursor);
    }

    // Another connection puts lines above the note's first line, and changes its last one.
    void write_elsewhere(const std::string& id)
    {
        records::Note note = *other().get_note(id).value();
        note.body = "ajout 1\najout 2\najout 3\n" + note.body.substr(0, note.body.rfind('\n')) + "\nfin";
        ASSERT_TRUE(other().save_note(note));
    }
};

TEST_F(EditorFollowsStore, TheCursorTheSelectionAndTheScrollStayWithTheirLines)
{
    struct Case
    {
        const char* path;
        const char* title;
        // Before the write elsewhere; then what brings the write into the editor.
        std::function<void()> before;
        std::function<void(app::Tesmora&, const std::string&)> follow;
        int lines_above; // lines added above the user's
        const char* cursor_line;
    };
    const Case cases[] = {
        {"the tick over a clean editor", "Clair", [] {},
         [this](app::Tesmora& view, const std::string& id) {
             write_elsewhere(id);
             view.poll_tick();
         },
         3, "ligne 46"},
        {"the merge of an autosave with typing not yet written", "Tapé",
         [this] {
             select(46, 0, 46, 0);
             type_into(&body(), QStringLiteral(">"));
         },
         [this](app::Tesmora&, const std::string& id) {
             write_elsewhere(id);
             wait_autosave();
         },
         3, ">ligne 46"},
        {"a task added to the open tasks note", "Tâches", [] {},
         [](app::Tesmora& view, const std::string&) { ASSERT_TRUE(view.add_task("pain")); }, 0, "ligne 46"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const records::Note note = add_note(c.title, numbered_lines(80));
        app::Tesmora& view = view_ ? *view_ : open_view();
        view.open_note(note.id);
        settle();
        c.before();
        select(45, 2, 46, 4);
        // Short lines, none wrapped: the scroll counts lines.
        body().verticalScrollBar()->setValue(40);
        settle();
        ASSERT_EQ(top_block().blockNumber(), 40);

        c.follow(view, note.id);
        settle();
        EXPECT_EQ(view.editor_body(), sql_row(note.id)->body);
        const QTextCursor cursor = body().textCursor();
        EXPECT_EQ(cursor.block().text().toStdString(), c.cursor_line);
        EXPECT_EQ(cursor.positionInBlock(), 4);
        const QTextBlock anchor = body().document()->findBlock(cursor.anchor());
        EXPECT_EQ(anchor.text().toStdString(), "ligne 45");
        EXPECT_EQ(cursor.anchor() - anchor.position(), 2);
        EXPECT_EQ(top_block().blockNumber(), 40 + c.lines_above);
        EXPECT_EQ(top_block().text().toStdString(), "ligne 40");
        EXPECT_FALSE(view.editing.dirty);
    }
}

} // namespace
