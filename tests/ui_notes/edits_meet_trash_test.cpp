// The window's edits read the stored note and write it back. When another process moves the note
// to the trash in between, the note stays in the trash: the trash comes after the edit's write,
// and keeps the edit.
#include "../support/raw_connection.h"
#include "notes_fixture.h"

#include "support/trash_after_read.h"

using namespace tesmora;
using namespace tesmora::ui;
using tesmora::testing::TrashAfterRead;
using tesmora::ui::testing::NotesTest;

using EditsMeetTrash = NotesTest;

TEST_F(EditsMeetTrash, TheNoteStaysInTheTrashWithTheEdit)
{
    struct Case
    {
        const char* edit;
        const char* title;
        bool open;  // the note is the open one
        bool typed; // " tapé" is typed into it first
        std::function<void(app::Tesmora&, const std::string&)> run;
        const char* kept; // the body the edit left
        bool pinned = false;
    };
    const Case cases[] = {
        {"typed text saved", "saisie", true, true,
         [](app::Tesmora& view, const std::string&) { (void)view.save_open_note(); }, "- [ ] lait tapé"},
        {"pin", "épingle", true, false, [](app::Tesmora& view, const std::string&) { view.on_toggle_pin(); },
         "- [ ] lait", true},
        {"task ticked in the tasks view", "tâche", false, false,
         [](app::Tesmora& view, const std::string& id) { view.toggle_task(id, 0); }, "- [x] lait"},
        {"task added to the tasks note", "Tâches", false, false,
         [](app::Tesmora& view, const std::string&) { (void)view.add_task("pain"); },
         "- [ ] lait\n- [ ] pain"},
    };
    app::Tesmora& view = open_view();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        const records::Note note = add_note(c.title, "- [ ] lait");
        view.reload();
        if (c.open) {
            view.open_note(note.id);
            settle();
        }
        if (c.typed) {
            body().moveCursor(QTextCursor::End);
            type_in_body(QStringLiteral(" tapé"));
        }
        {
            TrashAfterRead trash(tesmora::testing::raw_connection(view.store), view.store.dir(), note.id);
            c.run(view, note.id);
            EXPECT_TRUE(trash.finish());
        }
        const auto row = sql_row(note.id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->deleted, 1);
        EXPECT_EQ(row->body, c.kept);
        EXPECT_EQ(row->pinned, c.pinned);
        view.on_show_all_notes();
        settle();
    }
}
