// The statistics' counts the store keeps per note, held after every kind of write (by the store, by
// another connection, by plain SQL that knows nothing of them) to a count of every live note read
// afresh: every write through a store leaves each note with the row of its text, and only plain SQL
// that rewrites a text leaves notes for the next count to read.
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

using tesmora::records::Note;
using tesmora::store::LiveTextCounts;
using tesmora::store::Store;
using tesmora::testing::counted_afresh;
using tesmora::testing::kept_counts;
using tesmora::testing::sql_column;
using tesmora::testing::sql_exec;
using tesmora::testing::TempDir;

// Three writers share one database: two stores and a bare SQLite handle. After every step the kept
// rows are compared with a fresh count, first as the write left them, then after the statistics
// have been asked for.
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
    // No busy timeout is set on this handle, so a write transaction left open by either store
    // would make these statements fail at once. A failed ASSERT here leaves only the lambda.
    auto plain_sql = [&](const std::string& sql) {
        ASSERT_EQ(sqlite3_exec(plain, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    };

    struct Step
    {
        const char* name;
        std::function<void()> write;
        // Plain SQL that rewrites a text: the triggers drop that note's row, and no one counts it
        // before the next statistics.
        bool leaves_notes_uncounted = false;
    };
    // The order of the steps matters, since each works on the notes as the former left them:
    // notes[4], for example, is trashed, restored, trashed again with a new text, and at last
    // purged with the trash.
    const std::vector<Step> steps = {
        {"nothing written", [] {}},
        {"an edit by the store",
         [&] {
             notes[0].body += "\n- [ ] encore une";
             ASSERT_TRUE(store.save_note(notes[0]));
         }},
        {"an edit by another connection",
         [&] {
             // Read afresh and edited as a copy. The entry in the vector goes stale, which does no
             // harm because later steps use only its id.
             Note note = other.get_note(notes[1].id).value().value();
             note.title = "trois mots ici";
             ASSERT_TRUE(other.save_note(note));
         }},
        {"a body rewritten by plain SQL",
         [&] { plain_sql("UPDATE notes SET body='- [x] a\n- [x] b' WHERE id='" + notes[2].id + "'"); }, true},
        {"a title rewritten by plain SQL, the revision left as it was",
         [&] { plain_sql("UPDATE notes SET title='un deux trois quatre' WHERE id='" + notes[3].id + "'"); },
         true},
        {"a note trashed", [&] { ASSERT_TRUE(other.trash_note(notes[4].id)); }},
        {"a note restored", [&] { ASSERT_TRUE(store.restore_note(notes[4].id)); }},
        {"a note trashed by plain SQL",
         [&] { plain_sql("UPDATE notes SET deleted=1 WHERE id='" + notes[0].id + "'"); }},
        {"a note restored by plain SQL, and another trashed and rewritten at once",
         [&] {
             plain_sql("UPDATE notes SET deleted=0 WHERE id='" + notes[0].id + "'");
             // One UPDATE changes both the trash state and the text. The change of text must win:
             // the row is dropped, not merely marked as no longer live with the counts of the old
             // body.
             plain_sql("UPDATE notes SET deleted=1, body='- [ ] x y' WHERE id='" + notes[4].id + "'");
         },
         true},
        {"a note purged",
         [&] {
             ASSERT_TRUE(store.trash_note(notes[1].id));
             ASSERT_TRUE(store.purge_note(notes[1].id));
         }},
        {"a newer copy merged, as a sync applies a peer's note",
         [&] {
             Note copy = store.get_note(notes[0].id).value().value();
             copy.body = "- [x] venue d'ailleurs\n- [ ] et une autre";
             // A merge writes only a copy that is strictly newer; without the added second it
             // would return false and the step would test nothing.
             copy.modified += 1000;
             ASSERT_TRUE(other.merge_note(copy).value());
         }},
        {"a trashed copy merged with its text unchanged",
         [&] {
             Note copy = store.get_note(notes[0].id).value().value();
             // Only the trash state differs, so the row can keep its counts. This note and
             // notes[4], trashed by plain SQL, are the two that the next step empties; notes[1] is
             // already purged and is not counted again.
             copy.deleted = true;
             copy.modified += 1000;
             ASSERT_TRUE(store.merge_note(copy).value());
         }},
        {"a trash emptied", [&] { ASSERT_EQ(other.empty_trash().value(), 2u); }},
        {"a note deleted by plain SQL and another made at its row",
         [&] {
             // Counts are kept by rowid. The new note takes the rowid of the deleted one, so a row
             // left behind would pass for the count of a text it never had.
             const std::string row =
                 sql_column(store, "SELECT rowid FROM notes WHERE id='" + notes[3].id + "'").at(0);
             plain_sql("DELETE FROM notes WHERE id='" + notes[3].id + "'");
             plain_sql("INSERT INTO notes(rowid,id,title,body,created,modified) VALUES (" + row +
                       ",'autre','seul','- [ ] neuve',1,1)");
         },
         true},
        {"a pin, which changes no count",
         [&] {
             // Read from the store because plain SQL rewrote this body earlier; saving the entry
             // of the vector would bring the old text back.
             Note note = store.get_note(notes[2].id).value().value();
             note.pinned = true;
             ASSERT_TRUE(store.save_note(note));
         }},
        {"many notes at once, in one transaction",
         [&] {
             ASSERT_TRUE(other.write_transaction([&]() -> tesmora::Result<void> {
                 // Even notes hold one open box and odd ones a single word, so tasks and words
                 // both move. The first put that fails is returned and ends the transaction.
                 for (int i = 0; i < 2100; ++i) {
                     Note note = Note::create("", i % 2 ? "mot" : "- [ ] t", "");
                     if (auto put = other.put_note(note); !put) return put;
                 }
                 return {};
             }));
         }},
        {"every note rewritten by plain SQL, more than one part of the count",
         [&] { plain_sql("UPDATE notes SET body=body || char(10) || '- [x] fin' WHERE deleted<2"); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.write();
        // Must be read before live_text_counts: that call counts the notes without a row and keeps
        // the result, which would hide what the write itself left missing.
        const auto kept = kept_counts(store);
        EXPECT_EQ(kept.wrong, std::vector<std::string>{});
        EXPECT_EQ(kept.orphans, 0u);
        if (step.leaves_notes_uncounted)
            EXPECT_GT(kept.missing, 0u);
        else
            EXPECT_EQ(kept.missing, 0u);
        EXPECT_EQ(store.live_text_counts().value(), counted_afresh(store));
        // A second count reads nothing more and finds the same.
        EXPECT_EQ(other.live_text_counts().value(), counted_afresh(store));
        // The query does not look at the trash state, so trashed and purged notes must have their
        // row too.
        EXPECT_EQ(
            sql_column(store, "SELECT count(*) FROM notes WHERE rowid NOT IN (SELECT note FROM note_counts)"),
            std::vector<std::string>{"0"});
        // Looks at the rows again, now that some of them were written by the count and not by a
        // writer of notes.
        EXPECT_EQ(kept_counts(store).wrong, std::vector<std::string>{});
    }
    sqlite3_close(plain);
}

// Read only, a store can neither add the missing row nor make the table, and still has to give the
// full count. The two rounds cover a table that lacks one note and a database that has no table at
// all.
TEST(NoteCounts, AStoreThatCannotBeWrittenCountsTheNotesItHasNoCountsFor)
{
    for (const bool made_before_the_counts : {false, true}) {
        SCOPED_TRACE(made_before_the_counts);
        TempDir tmp;
        {
            // The scope closes the writable store before the same directory is opened read only.
            Store store = Store::open(tmp.path()).value();
            for (int i = 0; i < 3; ++i) {
                Note note = Note::create("a b", "- [x] c", "");
                ASSERT_TRUE(store.put_note(note));
            }
            // Three notes counted and kept, the fourth not: its body was rewritten by plain SQL.
            Note late = Note::create("d", "", "");
            ASSERT_TRUE(store.put_note(late));
            // Rewriting the text fires the trigger that drops this note's row, so the kept rows
            // alone would give three notes.
            ASSERT_TRUE(sql_exec(store, "UPDATE notes SET body='e f g' WHERE id='" + late.id + "'"));
            if (made_before_the_counts) {
                ASSERT_TRUE(sql_exec(store,
                                     "DROP TRIGGER note_counts_insert; DROP TRIGGER note_counts_text; "
                                     "DROP TRIGGER note_counts_trash; DROP TRIGGER note_counts_delete; "
                                     "DROP TABLE note_counts;"));
            }
        }
        Store read_only = Store::open_read_only(tmp.path()).value();
        // Four notes. Words: three times "a b" and "c" make 9, then "d" and "e f g" make 4, so 13;
        // the box marks are not words. Three boxes, and all three ticked.
        const LiveTextCounts expected{4, 13, 3, 3};
        EXPECT_EQ(read_only.live_text_counts().value(), expected);
    }
}

// Kept rows can look sound and yet follow another rule of counting. The database's user_version
// tells which rule made them, and rows under a version of 0 must not be used as they are.
TEST(NoteCounts, CountsKeptByTheOlderRuleAreMadeAgain)
{
    for (const bool read_only : {false, true}) {
        SCOPED_TRACE(read_only);
        TempDir tmp;
        {
            Store store = Store::open(tmp.path()).value();
            // Both spellings of a ticked box, small and capital, beside an open one.
            ASSERT_TRUE(store.put_note(Note::create("a b", "- [x] c\n- [X] d\n- [ ] e", "")));
            // As the older rule kept them: each ticked box a word, and no rule named.
            ASSERT_TRUE(sql_exec(store, "UPDATE note_counts SET words=words+2; PRAGMA user_version=0"));
        }
        // The words are a, b, c, d and e. The rows altered above say 7, so a count that trusted
        // them would be off by the two ticked boxes.
        const LiveTextCounts expected{1, 5, 3, 2};
        if (read_only) {
            // The rows cannot be corrected here, so the right answer has to come from the notes
            // themselves.
            EXPECT_EQ(Store::open_read_only(tmp.path()).value().live_text_counts().value(), expected);
        } else {
            Store store = Store::open(tmp.path()).value();
            EXPECT_EQ(store.live_text_counts().value(), expected);
            EXPECT_EQ(kept_counts(store).wrong, std::vector<std::string>{});
            // The version is written with the new rows; left at 0, it would have them made again
            // at the next opening.
            EXPECT_EQ(sql_column(store, "PRAGMA user_version"), std::vector<std::string>{"1"});
        }
    }
}

TEST(NoteCounts, AStoreWhoseTrashChangesDroppedTheCountsIsUpgradedAndKeepsThem)
{
    TempDir tmp;
    std::vector<Note> notes;
    {
        // The notes are put while the present triggers are in place, so their rows are complete
        // before the older trigger takes over.
        Store store = Store::open(tmp.path()).value();
        for (const char* body : {"- [ ] un\n- [x] deux", "trois mots ici"}) {
            notes.push_back(Note::create("titre", body, ""));
            ASSERT_TRUE(store.put_note(notes.back()));
        }
        // The trigger of the schema before: any change of the trash state dropped the row.
        ASSERT_TRUE(sql_exec(store, "DROP TRIGGER note_counts_text; DROP TRIGGER note_counts_trash;"
                                    "CREATE TRIGGER note_counts_update AFTER UPDATE ON notes "
                                    "WHEN old.title IS NOT new.title OR old.body IS NOT new.body "
                                    "OR old.deleted IS NOT new.deleted OR old.rowid IS NOT new.rowid BEGIN "
                                    "DELETE FROM note_counts WHERE note=old.rowid OR note=new.rowid; END;"));
    }
    Store store = Store::open(tmp.path()).value();
    // Opening must also remove note_counts_update. Had it stayed beside the new triggers, a
    // trashing would still drop the row.
    EXPECT_EQ(
        sql_column(store, "SELECT name FROM sqlite_master WHERE name LIKE 'note_counts_%' ORDER BY name"),
        (std::vector<std::string>{"note_counts_delete", "note_counts_insert", "note_counts_text",
                                  "note_counts_trash"}));
    // The rows kept before the upgrade stay, and a trashing keeps the row, no longer live.
    ASSERT_TRUE(store.trash_note(notes[0].id));
    // Ordered by rowid, the note put first comes first: it is the trashed one, so 0, and the other
    // stays 1.
    EXPECT_EQ(sql_column(store, "SELECT live FROM note_counts ORDER BY note"),
              (std::vector<std::string>{"0", "1"}));
    const auto kept = kept_counts(store);
    EXPECT_EQ(kept.wrong, std::vector<std::string>{});
    EXPECT_EQ(kept.missing, 0u);
    // Only the second note is live: "titre" and "trois mots ici" make 4 words, without a box. The
    // two boxes of the trashed note no longer count.
    EXPECT_EQ(store.live_text_counts().value(), (LiveTextCounts{1, 4, 0, 0}));
}

} // namespace
