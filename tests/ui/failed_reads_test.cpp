// Reads and writes of the store that fail under the window: a reload that cannot read keeps what
// the window shows and says so, and reads again at the next tick; a save that fails stops what
// was to follow it.
#include "../support/raw_connection.h"
#include "view_fixture.h"

#include <QPlainTextEdit>

#include <sqlite3.h>

using namespace tesmora;
using namespace tesmora::ui::app;
using namespace tesmora::ui::app::testing;

namespace {

class FailedReads : public ViewTest
{
protected:
    // Runs SQL on the other connection, as another program could.
    void exec(const std::string& sql)
    {
        char* error = nullptr;
        ASSERT_EQ(
            sqlite3_exec(tesmora::testing::raw_connection(other()), sql.c_str(), nullptr, nullptr, &error),
            SQLITE_OK)
            << (error ? error : "") << " in " << sql;
    }
};

TEST_F(FailedReads, AReloadThatCannotReadKeepsTheListsAndSaysSoUntilItReadsAgain)
{
    const records::Note first = add_note("Premier", "un #tag");
    const records::Note second = add_note("Second", "deux");
    ASSERT_TRUE(other().trash_note(second.id));
    Tesmora& view = open_view();
    ASSERT_EQ(view.lists().notes().size(), 1u);
    ASSERT_EQ(view.lists().trashed_notes().size(), 1u);
    const std::size_t tags = view.lists().known_tags()->size();

    // The notes' table is out of reach for a while: every read of it fails.
    exec("ALTER TABLE notes RENAME TO notes_ailleurs");
    view.poll_tick();
    EXPECT_EQ(view.lists().notes().size(), 1u);
    EXPECT_EQ(view.lists().trashed_notes().size(), 1u);
    EXPECT_EQ(view.lists().known_tags()->size(), tags);
    EXPECT_EQ(view.lists().rail_counts().notes, 1u);
    EXPECT_EQ(view.lists().rail_counts().trash, 1u);
    ASSERT_TRUE(view.health.lists_read_failure);
    ASSERT_TRUE(view.message.toast);
    EXPECT_NE(view.message.toast->find("Lecture des notes impossible"), std::string::npos)
        << *view.message.toast;
    // The tick tries again, with nothing written meanwhile, and fails the same way.
    view.poll_tick();
    EXPECT_EQ(view.lists().notes().size(), 1u);
    EXPECT_TRUE(view.health.lists_read_failure);

    exec("ALTER TABLE notes_ailleurs RENAME TO notes");
    add_note("Troisième", "trois");
    view.poll_tick();
    EXPECT_FALSE(view.health.lists_read_failure);
    EXPECT_EQ(view.lists().notes().size(), 2u);
    EXPECT_EQ(view.lists().rail_counts().notes, 2u);
    (void)first;
}

TEST_F(FailedReads, TrashingANoteWhoseEditsCannotBeSavedLeavesItOpenWithThem)
{
    const records::Note note = add_note("Titre", "corps");
    Tesmora& view = open_view();
    view.open_note(note.id);
    // Every write of another body into the note fails; moving it to the trash would not.
    exec("CREATE TRIGGER disque_plein BEFORE UPDATE ON notes WHEN NEW.body <> OLD.body "
         "BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    view.inputs.body_editor->setPlainText("corps et ajout");
    ASSERT_TRUE(view.editing.dirty);

    view.on_trash_note();
    auto stored = other().get_note(note.id);
    ASSERT_TRUE(stored && *stored);
    EXPECT_FALSE((*stored)->deleted);
    EXPECT_EQ(view.editing.open_note_id, note.id);
    EXPECT_EQ(view.inputs.body_editor->toPlainText(), QStringLiteral("corps et ajout"));
    EXPECT_TRUE(view.editing.dirty);
    ASSERT_TRUE(view.message.toast);
    EXPECT_NE(view.message.toast->find("corbeille"), std::string::npos) << *view.message.toast;
    EXPECT_NE(view.message.toast->find("disque plein"), std::string::npos) << *view.message.toast;

    // Once the write goes through again, the trash takes the note with its last edits.
    exec("DROP TRIGGER disque_plein");
    view.on_trash_note();
    stored = other().get_note(note.id);
    ASSERT_TRUE(stored && *stored);
    EXPECT_TRUE((*stored)->deleted);
    EXPECT_EQ((*stored)->body, "corps et ajout");
}

} // namespace
