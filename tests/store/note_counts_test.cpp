// The statistics' counts the store keeps per note, held after every kind of write (by the store, by
// another connection, by plain SQL that knows nothing of them) to a count of every live note read
// afresh.
#include "../support/temp_dir.h"
#include "counted_afresh.h"
#include "sql_probe.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using tesmora::store::LiveTextCounts;
using tesmora::store::Note;
using tesmora::store::Store;
using tesmora::testing::counted_afresh;
using tesmora::testing::sql_column;
using tesmora::testing::sql_exec;
using tesmora::testing::TempDir;

TEST(NoteCounts, AfterEveryKindOfWriteTheKeptCountsAreThoseOfAFreshCount)
{
    TempDir tmp;
    Store store = Store::open(tmp.path()).value();
    Store other = Store::open(tmp.path()).value();
    std::vector<Note> notes;
    for (int i = 0; i < 5; ++i) {
        Note note = Note::create("Titre " + std::to_string(i), "un deux\n- [ ] tâche\n- [x] faite", "");
        ASSERT_TRUE(store.put_note(note));
        notes.push_back(note);
    }
    // Another connection opened on a plain SQLite handle, as a tool that knows only SQL.
    sqlite3* plain = nullptr;
    ASSERT_EQ(sqlite3_open((tmp.path() / "tesmora.db").string().c_str(), &plain), SQLITE_OK);
    auto plain_sql = [&](const std::string& sql) {
        ASSERT_EQ(sqlite3_exec(plain, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    };

    struct Step
    {
        const char* name;
        std::function<void()> write;
    };
    const std::vector<Step> steps = {
        {"nothing written", [] {}},
        {"an edit by the store",
         [&] {
             notes[0].body += "\n- [ ] encore une";
             ASSERT_TRUE(store.save_note(notes[0]));
         }},
        {"an edit by another connection",
         [&] {
             Note note = other.get_note(notes[1].id).value().value();
             note.title = "trois mots ici";
             ASSERT_TRUE(other.save_note(note));
         }},
        {"a body rewritten by plain SQL",
         [&] { plain_sql("UPDATE notes SET body='- [x] a\n- [x] b' WHERE id='" + notes[2].id + "'"); }},
        {"a title rewritten by plain SQL, the revision left as it was",
         [&] { plain_sql("UPDATE notes SET title='un deux trois quatre' WHERE id='" + notes[3].id + "'"); }},
        {"a note trashed", [&] { ASSERT_TRUE(other.trash_note(notes[4].id)); }},
        {"a note restored", [&] { ASSERT_TRUE(store.restore_note(notes[4].id)); }},
        {"a note trashed by plain SQL",
         [&] { plain_sql("UPDATE notes SET deleted=1 WHERE id='" + notes[0].id + "'"); }},
        {"a note purged",
         [&] {
             ASSERT_TRUE(store.trash_note(notes[1].id));
             ASSERT_TRUE(store.purge_note(notes[1].id));
         }},
        {"a note deleted by plain SQL and another made at its row",
         [&] {
             const std::string row =
                 sql_column(store, "SELECT rowid FROM notes WHERE id='" + notes[3].id + "'").at(0);
             plain_sql("DELETE FROM notes WHERE id='" + notes[3].id + "'");
             plain_sql("INSERT INTO notes(rowid,id,title,body,created,modified) VALUES (" + row +
                       ",'autre','seul','- [ ] neuve',1,1)");
         }},
        {"a pin, which changes no count",
         [&] {
             Note note = store.get_note(notes[2].id).value().value();
             note.pinned = true;
             ASSERT_TRUE(store.save_note(note));
         }},
        {"many notes at once",
         [&] {
             for (int i = 0; i < 2100; ++i) {
                 Note note = Note::create("", i % 2 ? "mot" : "- [ ] t", "");
                 ASSERT_TRUE(other.put_note(note));
             }
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.write();
        EXPECT_EQ(store.live_text_counts().value(), counted_afresh(store));
        // A second count reads nothing more and finds the same.
        EXPECT_EQ(other.live_text_counts().value(), counted_afresh(store));
        EXPECT_EQ(
            sql_column(store, "SELECT count(*) FROM notes WHERE rowid NOT IN (SELECT note FROM note_counts)"),
            std::vector<std::string>{"0"});
    }
    sqlite3_close(plain);
}

TEST(NoteCounts, AStoreThatCannotBeWrittenCountsTheNotesItHasNoCountsFor)
{
    for (const bool made_before_the_counts : {false, true}) {
        SCOPED_TRACE(made_before_the_counts);
        TempDir tmp;
        {
            Store store = Store::open(tmp.path()).value();
            for (int i = 0; i < 3; ++i) {
                Note note = Note::create("a b", "- [x] c", "");
                ASSERT_TRUE(store.put_note(note));
            }
            // Three notes counted and kept, the fourth not.
            ASSERT_TRUE(store.live_text_counts());
            Note late = Note::create("d", "e f g", "");
            ASSERT_TRUE(store.put_note(late));
            if (made_before_the_counts) {
                ASSERT_TRUE(sql_exec(store,
                                     "DROP TRIGGER note_counts_insert; DROP TRIGGER note_counts_update; "
                                     "DROP TRIGGER note_counts_delete; DROP TABLE note_counts;"));
            }
        }
        Store read_only = Store::open_read_only(tmp.path()).value();
        const LiveTextCounts expected{4, 16, 3, 3};
        EXPECT_EQ(read_only.live_text_counts().value(), expected);
    }
}

} // namespace
