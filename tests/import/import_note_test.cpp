/*
 * Imports hand-built notes into a real store in a temporary folder, then compares what the store
 * holds and what the report counted. A first group calls import_note directly and repeats a source
 * key, so that the second call has to choose between skipping, rewriting and reviving the stored
 * note. The last two tests go through ImportBatches, where notes wait until a batch is full or
 * flushed and are counted only once written. The store and the report are shared by the calls
 * within one test, so the expected counters are running totals.
 */
#include "import/import_note.h"
#include "import/import_report.h"
#include "records/note_limits.h"
#include "records/uuid.h"
#include "store/store.h"

#include "import_test_support.h"

namespace tesmora::import {
namespace {

using records::Note;

class ImportNote : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto opened = store::Store::open(dir.path());
        ASSERT_TRUE(opened) << opened.error().message();
        db.emplace(std::move(*opened));
    }

    // Gives each note a fresh id, so two calls with the same arguments differ in id. A repeated
    // import can therefore match the stored note only through its source and content.
    static Note imported(std::string source, std::string title, std::string body, int64_t created = 1000,
                         int64_t modified = 2000)
    {
        Note n;
        n.id = records::new_uuid();
        n.title = std::move(title);
        n.body = std::move(body);
        n.source = std::move(source);
        n.created = created;
        n.modified = modified;
        return n;
    }

    // A missing note is recorded as a failure and gives an empty Note, so the caller's comparisons
    // still run instead of dereferencing nothing.
    Note stored(const std::string& source)
    {
        auto found = db->note_by_source(source);
        EXPECT_TRUE(found && found->has_value()) << source;
        return found && found->has_value() ? **found : Note{};
    }

    std::size_t revisions() { return db->notes_since(0, 100000)->size(); }

    // Members are destroyed in reverse order, so the store goes before the folder object that
    // holds its files.
    testing::TempDir dir;
    std::optional<store::Store> db;
    ImportReport report;
};

TEST_F(ImportNote, NewNoteIsStoredUnchangedAndTheSameAgainIsSkipped)
{
    const Note first = imported("md:a.md", "A", "body");
    ASSERT_TRUE(import_note(*db, first, report));
    EXPECT_EQ(stored("md:a.md"), first);

    // The id and both dates differ from the stored note. Under an "md:" source that is no change,
    // so the stored note stays equal to the first one, dates included.
    ASSERT_TRUE(import_note(*db, imported("md:a.md", "A", "body", 5, 6), report));
    EXPECT_EQ(stored("md:a.md"), first);
    EXPECT_EQ(revisions(), 1u);
    EXPECT_EQ(report.created, 1u);
    EXPECT_EQ(report.skipped, 1u);
    EXPECT_EQ(report.updated, 0u);
}

TEST_F(ImportNote, ChangedContentKeepsTheIdAndPasswordAnswersAndMovesForward)
{
    ASSERT_TRUE(import_note(*db, imported("md:a.md", "A", "body", 1000, 5000), report));
    // The user's answers about its passwords, given since.
    Note first = stored("md:a.md");
    first.secrets.yes = {"0123456789abcdef"};
    ASSERT_TRUE(db->put_note(first));

    // The file is older than the stored note, yet the rewrite must be newer.
    ASSERT_TRUE(import_note(*db, imported("md:a.md", "A", "edited", 900, 1200), report));
    Note now = stored("md:a.md");
    EXPECT_EQ(now.id, first.id);
    EXPECT_EQ(now.body, "edited");
    EXPECT_EQ(now.secrets, first.secrets);
    EXPECT_EQ(now.created, 900);
    EXPECT_EQ(now.modified, 5001);

    // Here the file's 9000 is already past 5001, so it is taken as it is.
    ASSERT_TRUE(import_note(*db, imported("md:a.md", "A", "again", 900, 9000), report));
    EXPECT_EQ(stored("md:a.md").modified, 9000);

    // A folder change alone is a change too.
    Note moved = imported("md:a.md", "A", "again", 900, 9000);
    moved.folder = "Elsewhere";
    ASSERT_TRUE(import_note(*db, moved, report));
    EXPECT_EQ(stored("md:a.md").folder, "Elsewhere");
    // The edit, the second edit and the folder move. The direct put_note above bypasses
    // import_note and is not counted.
    EXPECT_EQ(report.updated, 3u);
    EXPECT_EQ(report.created, 1u);
}

TEST_F(ImportNote, TrashedAndPurgedNotes)
{
    const Note first = imported("keep:a.json", "A", "body");
    ASSERT_TRUE(import_note(*db, first, report));
    ASSERT_TRUE(db->trash_note(first.id));

    // The same content must not pull a note out of the trash; the changed content below does.
    ASSERT_TRUE(import_note(*db, imported("keep:a.json", "A", "body"), report));
    EXPECT_TRUE(stored("keep:a.json").deleted);
    EXPECT_EQ(report.skipped, 1u);

    ASSERT_TRUE(import_note(*db, imported("keep:a.json", "A", "changed"), report));
    EXPECT_FALSE(stored("keep:a.json").deleted);

    // Purged by the user: the same content again leaves it so; other content brings it back.
    ASSERT_TRUE(db->purge_note(first.id));
    ASSERT_TRUE(import_note(*db, imported("keep:a.json", "A", "changed"), report));
    EXPECT_TRUE(stored("keep:a.json").purged);
    EXPECT_EQ(report.skipped, 2u);
    ASSERT_TRUE(import_note(*db, imported("keep:a.json", "A", "changed again"), report));
    const Note revived = stored("keep:a.json");
    // Revival reuses the purged note's row of identity: the id is the one from the first import,
    // although the incoming note carried a new one.
    EXPECT_EQ(revived.id, first.id);
    EXPECT_FALSE(revived.deleted || revived.purged);
    EXPECT_EQ(revived.body, "changed again");
    // One update took the note out of the trash, the other brought it back after the purge.
    EXPECT_EQ(report.updated, 2u);
}

TEST_F(ImportNote, StandardNotesDatesAloneAreRewrittenOtherSourcesAreSkipped)
{
    ASSERT_TRUE(import_note(*db, imported("sn:u1", "T", "b", 1000, 8000), report));
    // An "sn:" source takes the file's dates even with equal content, and without the "stored date
    // plus one" floor: 8000 becomes 3000.
    ASSERT_TRUE(import_note(*db, imported("sn:u1", "T", "b", 1000, 3000), report));
    EXPECT_EQ(stored("sn:u1").modified, 3000); // even when that moves it back
    EXPECT_EQ(report.updated, 1u);

    ASSERT_TRUE(import_note(*db, imported("simplenote:u1", "T", "b", 1000, 8000), report));
    // The same pair of dates under another prefix is a skip, so 8000 stays.
    ASSERT_TRUE(import_note(*db, imported("simplenote:u1", "T", "b", 1000, 3000), report));
    EXPECT_EQ(stored("simplenote:u1").modified, 8000);
    EXPECT_EQ(report.skipped, 1u);
}

TEST_F(ImportNote, BlankNoteIsSkippedWithoutLookingAnythingUp)
{
    ASSERT_TRUE(import_note(*db, imported("md:a.md", "A", "body"), report));
    // The key belongs to a stored note and the content differs, so a lookup would have led to a
    // rewrite with blank text. The body and the revision count show that it did not.
    ASSERT_TRUE(import_note(*db, imported("md:a.md", " \t", "\n \n"), report));
    EXPECT_EQ(stored("md:a.md").body, "body");
    EXPECT_EQ(report.skipped, 1u);
    EXPECT_EQ(revisions(), 1u);
}

TEST_F(ImportNote, BatchesAreWrittenWholeAndCountedOnceStored)
{
    // A batch size of three: the third add writes, the first two only wait.
    ImportBatches batches(*db, report, 3);
    ASSERT_TRUE(batches.add(imported("md:a", "A", "one"), "a.md"));
    ASSERT_TRUE(batches.add(imported("md:b", "B", "two"), "b.md"));
    EXPECT_EQ(db->live_notes()->size(), 0u);
    EXPECT_EQ(report.created, 0u);
    // The third fills the batch; inside the next one, a key met twice is found by its second note.
    ASSERT_TRUE(batches.add(imported("md:c", "C", "three"), "c.md"));
    EXPECT_EQ(db->live_notes()->size(), 3u);
    EXPECT_EQ(report.created, 3u);
    ASSERT_TRUE(batches.add(imported("md:d", "D", "four"), "d.md"));
    ASSERT_TRUE(batches.add(imported("md:d", "D", "four, edited"), "d.md"));
    // The third add of this batch counts although its note turns out unchanged, so the batch is
    // written here: "md:d" is created then updated, "md:a" skipped.
    ASSERT_TRUE(batches.add(imported("md:a", "A", "one"), "a.md"));
    EXPECT_EQ(db->live_notes()->size(), 4u);
    EXPECT_EQ(stored("md:d").body, "four, edited");
    EXPECT_EQ(report, (ImportReport{.sources = {}, .errors = {}, .created = 4, .updated = 1, .skipped = 1}));

    // A note larger than a note may be is one line of the report; the others are written.
    ASSERT_TRUE(batches.add(imported("md:e", "Énorme", std::string(records::max_note_bytes, 'x')), "big.md"));
    ASSERT_TRUE(batches.add(imported("md:f", "F", "six"), "f.md"));
    // Only two notes are waiting, fewer than the batch size, so they need an explicit flush.
    ASSERT_TRUE(batches.flush());
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_TRUE(report.errors[0].starts_with("big.md: Énorme: note trop grande (17 Mo")) << report.errors[0];
    EXPECT_EQ(report.created, 5u);
    EXPECT_FALSE(db->note_by_source("md:e")->has_value());
    // Flushing with nothing waiting succeeds.
    EXPECT_TRUE(batches.flush());
}

TEST_F(ImportNote, ABatchThatCannotBeWrittenIsAnErrorAndCountsNothing)
{
    auto read_only = store::Store::open_read_only(dir.path());
    ASSERT_TRUE(read_only) << read_only.error().message();
    ImportBatches batches(*read_only, report, 2);
    ASSERT_TRUE(batches.add(imported("md:a", "A", "one"), "a.md"));
    // The first add succeeded because it only queued its note. The second fills the batch of two,
    // and the failed write surfaces here, with the report still untouched.
    EXPECT_FALSE(batches.add(imported("md:b", "B", "two"), "b.md"));
    EXPECT_EQ(report, ImportReport{});
    EXPECT_EQ(db->live_notes()->size(), 0u);
}

} // namespace
} // namespace tesmora::import
