/*
 * Runs notes through a Store in a temporary directory and checks what each write leaves, both by
 * the store's own reads and by SQL on the same connection. The revision counter ties many of the
 * tests together: a put, a merge or a trashing that takes effect moves it by one, and a write that
 * is refused or has nothing to do must leave it where it was. Notes are mostly put with a chosen
 * modified time, so that order and newness do not hang on the clock. Failures are provoked on the
 * real database, by lowered SQLite limits, a renamed table or columns of the wrong type.
 */
#include "../support/raw_connection.h"
#include "../support/temp_dir.h"
#include "counted_afresh.h"
#include "error/causes.h"
#include "records/note_limits.h"
#include "records/uuid.h"
#include "sql_probe.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <limits>

namespace {

using tesmora::records::is_uuid_text;
using tesmora::records::new_uuid;
using tesmora::records::Note;
using tesmora::records::now_millis;
using tesmora::records::TagCount;
using tesmora::store::Store;
using tesmora::testing::sql_exec;
using tesmora::testing::sql_value;
using tesmora::testing::stored_rev;
using tesmora::testing::TempDir;

class NotesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto opened = Store::open(tmp.path());
        // When opening fails, this fatal failure keeps the test body from running, so s() can
        // dereference the store unchecked.
        ASSERT_TRUE(opened.has_value()) << opened.error().full();
        store.emplace(std::move(*opened));
    }

    // put_note keeps the modified time it is given, where save_note would stamp its own; this is
    // what lets a test fix the order of its notes. Each call takes one revision.
    Note stored(std::string title, std::string body, int64_t modified)
    {
        Note note = Note::create(std::move(title), std::move(body), "");
        note.modified = modified;
        EXPECT_TRUE(s().put_note(note).has_value());
        return note;
    }
    // For notes that must exist: on a missing one the second value() throws, and the test ends as
    // failed.
    Note load(const std::string& id) { return s().get_note(id).value().value(); }
    Store& s() { return *store; }

    // Declared before the store, hence destroyed after it: the database is closed before its
    // directory goes.
    TempDir tmp;
    std::optional<Store> store;
};

// Keeps the order of the list, so comparing ids also checks how the notes were sorted.
std::vector<std::string> ids(const std::vector<Note>& notes)
{
    std::vector<std::string> out;
    for (const auto& n : notes)
        out.push_back(n.id);
    return out;
}

TEST(NoteRecord, CreateGivesAFreshUuidAndTheCurrentTime)
{
    int64_t before = now_millis();
    Note note = Note::create("Titre", "Corps", "a/b");
    EXPECT_TRUE(is_uuid_text(note.id));
    // Groups of 8, 4 and 4 characters with a hyphen after each put the first digit of the third
    // group at index 14 and that of the fourth at index 19.
    EXPECT_EQ(note.id[14], '4');                                         // version 4
    EXPECT_NE(std::string("89ab").find(note.id[19]), std::string::npos); // RFC 4122 variant
    EXPECT_NE(Note::create("", "", "").id, note.id);
    EXPECT_GE(note.created, before);
    EXPECT_LE(note.created, now_millis());
    // A new note counts as never modified, so the two times must be the same to the millisecond.
    EXPECT_EQ(note.created, note.modified);
    EXPECT_EQ(note.title, "Titre");
    EXPECT_EQ(note.folder, "a/b");
    EXPECT_FALSE(note.deleted || note.purged || note.pinned);
    EXPECT_TRUE(note.source.empty());
    EXPECT_EQ(note.secrets, tesmora::records::SecretMarks{});
}

TEST(NoteRecord, DisplayTitleTrimsOrFallsBackToTheBody)
{
    struct Case
    {
        const char* title;
        const char* body;
        const char* expected;
    };
    // The second title is only blanks and counts as none. The body then gives its first line that
    // is not blank, without the heading mark and the spaces around: "Courses de la semaine".
    for (auto c :
         {Case{"  Courses  ", "x", "Courses"},
          Case{" \t", "\n\n  # Courses de la semaine  \nsuite", "Courses de la semaine"}, Case{"", "", ""}}) {
        Note note = Note::create(c.title, c.body, "");
        EXPECT_EQ(Note::display_title(note), c.expected) << c.title << "|" << c.body;
    }
}

TEST(UuidText, AcceptsOnlyTheLowerCaseHyphenatedForm)
{
    EXPECT_TRUE(is_uuid_text(new_uuid()));
    EXPECT_TRUE(is_uuid_text("00000000-0000-0000-0000-000000000000"));
    // Among the refused: capitals, one digit too few, one too many, the right length with a hyphen
    // out of place, a path, a slash in place of a digit, and g, the first letter past the
    // hexadecimal ones.
    for (const char* bad : {"", "6F1C2A34-0D5E-4B7A-9C3D-2E1F0A9B8C7D", "6f1c2a34-0d5e-4b7a-9c3d-2e1f0a9b8c7",
                            "6f1c2a34-0d5e-4b7a-9c3d-2e1f0a9b8c7dd", "6f1c2a340d5e-4b7a-9c3d-2e1f0a9b8c7d-",
                            "../../../../etc/passwd/aaaaaaaaaaaaaaa", "6f1c2a34-0d5e-4b7a-9c3d-2e1f0a9b8c/d",
                            "6f1c2a34-0d5e-4b7a-9c3d-2e1f0a9b8c7g"}) {
        EXPECT_FALSE(is_uuid_text(bad)) << bad;
    }
}

TEST_F(NotesTest, PutAndGetKeepEveryField)
{
    Note note = Note::create("Titre \"é\"", "ligne\tun\nligne deux", "travail/projets");
    // A time before 1970 is valid and must come back negative.
    note.created = -5;
    note.modified = 1234567890123;
    note.pinned = true;
    note.source = "keep:abc";
    note.secrets.yes = {"0123456789abcdef"};
    note.secrets.no = {"fedcba9876543210"};
    ASSERT_TRUE(s().put_note(note).has_value());
    EXPECT_EQ(load(note.id), note);
    EXPECT_EQ(s().get_note("missing").value(), std::nullopt);
    EXPECT_EQ(s().note_by_source("keep:abc").value()->id, note.id);
    EXPECT_EQ(s().note_by_source("").value(), std::nullopt);

    // A purged note is stored as code 2 and read back with both flags.
    Note odd = Note::create("", "", "");
    // Only purged is set. One column holds both flags, so deleted comes back true although it was
    // put as false.
    odd.purged = true;
    ASSERT_TRUE(s().put_note(odd).has_value());
    EXPECT_EQ(sql_value(s(), "SELECT deleted FROM notes WHERE id='" + odd.id + "'"), "2");
    Note back = load(odd.id);
    EXPECT_TRUE(back.deleted);
    EXPECT_TRUE(back.purged);
}

TEST_F(NotesTest, SaveMovesModifiedForwardEvenWhenTheClockIsBehind)
{
    // A time in the future stands for a note written on a machine whose clock runs ahead.
    int64_t hour_ahead = now_millis() + 3'600'000;
    Note note = stored("t", "b", hour_ahead);
    ASSERT_TRUE(s().save_note(note).has_value());
    // The clock would give an earlier time, so the stamp is the old time plus one. The caller's
    // note gets it too, which is why the second save, from the same object, reaches plus two.
    EXPECT_EQ(note.modified, hour_ahead + 1);
    EXPECT_EQ(load(note.id).modified, hour_ahead + 1);
    ASSERT_TRUE(s().save_note(note).has_value());
    EXPECT_EQ(note.modified, hour_ahead + 2);

    // At the very end of the range it stays there instead of wrapping to the far past.
    Note last = stored("t", "b", std::numeric_limits<int64_t>::max());
    // There is no later time to give. A merge takes the greater time, so a stamp wrapped to a
    // negative number would let any older copy win over this edit.
    ASSERT_TRUE(s().save_note(last).has_value());
    EXPECT_EQ(last.modified, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(load(last.id).modified, std::numeric_limits<int64_t>::max());
}

TEST_F(NotesTest, RevisionsStartAtOneAndRestartOnlyFromAnUnreadableCounter)
{
    Note note = Note::create("a", "", "");
    ASSERT_TRUE(s().put_note(note).has_value());
    EXPECT_EQ(sql_value(s(), "SELECT value FROM meta WHERE key='rev'"), "1");
    EXPECT_EQ(sql_value(s(), "SELECT rev FROM notes"), "1");

    struct Case
    {
        const char* stored;
        int64_t next;
    };
    // The counter is read as one whole integer with an optional sign: "+41" gives 42 and "-3"
    // gives -2. Blanks on either side, two signs, letters or a number too large for 64 bits make
    // it unreadable, and counting restarts at 1.
    for (auto c : {Case{"abc", 1}, Case{"+41", 42}, Case{"-3", -2}, Case{" 7", 1}, Case{"7 ", 1},
                   Case{"+-7", 1}, Case{"99999999999999999999", 1}}) {
        ASSERT_TRUE(s().meta_set("rev", c.stored).has_value());
        EXPECT_EQ(s().next_rev().value(), c.next) << c.stored;
        EXPECT_EQ(sql_value(s(), "SELECT value FROM meta WHERE key='rev'"), std::to_string(c.next));
    }
    // The largest 64-bit value can be read but has no successor. This fails instead of restarting,
    // unlike the longer number above.
    ASSERT_TRUE(s().meta_set("rev", "9223372036854775807").has_value());
    EXPECT_FALSE(s().next_rev().has_value());
}

TEST_F(NotesTest, ACounterThatCannotBeReadFailsTheWriteAndWritesNothing)
{
    ASSERT_TRUE(s().put_note(Note::create("a", "", "")).has_value());
    // With the table away, the counter cannot be read at all. That is an error, not the unreadable
    // value that restarts at 1: a restart would give out revisions already used.
    ASSERT_TRUE(sql_exec(s(), "ALTER TABLE meta RENAME TO meta_away"));
    Note second = Note::create("b", "", "");
    auto written = s().put_note(second);
    ASSERT_FALSE(written.has_value());
    EXPECT_NE(written.error().message().find("meta"), std::string::npos);
    EXPECT_EQ(s().get_note(second.id).value(), std::nullopt);
    EXPECT_FALSE(s().next_rev().has_value());
    ASSERT_TRUE(sql_exec(s(), "ALTER TABLE meta_away RENAME TO meta"));
    // The first note took revision 1 and the failed attempts took none, so the next is 2.
    EXPECT_EQ(s().next_rev().value(), 2);
}

TEST_F(NotesTest, AWriteThatFailsLeavesNeitherRowNorRevisionBehind)
{
    ASSERT_TRUE(s().put_note(Note::create("a", "", "")).has_value());
    // A body beyond what the database accepts (limit lowered so the test stays small).
    sqlite3_limit(tesmora::testing::raw_connection(s()), SQLITE_LIMIT_LENGTH, 100'000);
    Note huge = Note::create("big", std::string(200'000, 'x'), "");
    auto written = s().put_note(huge);
    ASSERT_FALSE(written.has_value());
    EXPECT_NE(written.error().message().find("too big"), std::string::npos) << written.error().message();
    EXPECT_EQ(s().get_note(huge.id).value(), std::nullopt);
    EXPECT_EQ(stored_rev(s()), 1);
    // Taking revision 2 right after 1 shows both that no number was lost and that the connection
    // can still write after the failure.
    ASSERT_TRUE(s().put_note(Note::create("c", "", "")).has_value());
    EXPECT_EQ(stored_rev(s()), 2);
}

TEST_F(NotesTest, ADatabaseThatCannotGrowSaysTheDiskIsFull)
{
    ASSERT_TRUE(s().put_note(Note::create("a", "", "")).has_value());
    // The database may not take one page more: as on a full disk, SQLite answers SQLITE_FULL.
    ASSERT_TRUE(sql_exec(s(), "PRAGMA max_page_count = " + sql_value(s(), "PRAGMA page_count").value()));
    auto written = s().put_note(Note::create("big", std::string(200'000, 'x'), ""));
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message(), "database or disk is full");
    // Callers can ask for the cause by name and need not compare the message.
    EXPECT_TRUE(tesmora::causes::names(written.error(), tesmora::causes::disk_full))
        << written.error().full();
    // Another failure names no such cause.
    sqlite3_limit(tesmora::testing::raw_connection(s()), SQLITE_LIMIT_LENGTH, 100);
    auto too_big = s().put_note(Note::create("long", std::string(1'000, 'x'), ""));
    ASSERT_FALSE(too_big.has_value());
    EXPECT_FALSE(tesmora::causes::names(too_big.error(), tesmora::causes::disk_full))
        << too_big.error().full();
}

// Many notes to a statement (two here: the parameters are limited to 25), each written as put_note
// writes it: its fields, its revision in the list's order, its counts and its place in the index.
TEST_F(NotesTest, NewNotesWrittenTogetherAreWrittenAsEachAlone)
{
    // Put alone first, so it holds revision 1 and the list below starts at 2.
    Note held = stored("ancienne", "texte d'avant", 100);
    sqlite3_limit(tesmora::testing::raw_connection(s()), SQLITE_LIMIT_VARIABLE_NUMBER, 25);
    Note tasks = Note::create("tâches", "- [ ] une\n- [x] deux", "dossier");
    Note trashed = Note::create("jetée", "dans la corbeille", "");
    trashed.deleted = true;
    // Has the id of a note already stored, so the batch must replace a row among new ones and take
    // the old title out of the search index.
    Note rewritten = held;
    rewritten.title = "réécrite";
    rewritten.modified = 200;
    Note pinned = Note::create("épinglée", "un mot de plus", "");
    pinned.pinned = true;
    pinned.source = "md:epinglee.md";
    Note last = Note::create("dernière", "", "");
    const std::vector<Note> notes{tasks, trashed, rewritten, pinned, last};
    ASSERT_TRUE(s().put_new_notes(notes).has_value());

    // Revision 1 is left out by the call, and held was rewritten by the batch, so exactly the five
    // notes of the list remain.
    auto since = s().notes_since(1, 100).value();
    ASSERT_EQ(since.size(), notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // The first note of the list has revision 2 and the fifth has 6, whatever statement each
        // was written by.
        EXPECT_EQ(since[i].first, static_cast<int64_t>(i) + 2) << notes[i].title;
        EXPECT_EQ(since[i].second, notes[i]);
    }
    EXPECT_EQ(stored_rev(s()), 6);
    const auto kept = tesmora::testing::kept_counts(s());
    // The message is built only on failure, when the list has a first element to show.
    EXPECT_TRUE(kept.wrong.empty()) << kept.wrong.front();
    EXPECT_EQ(kept.missing + kept.orphans, 0u);
    EXPECT_TRUE(s().search_notes("ancienne").value().empty());
    EXPECT_EQ(ids(s().search_notes("réécrite").value()), (std::vector<std::string>{held.id}));
    EXPECT_EQ(ids(s().search_notes("mot de plus").value()), (std::vector<std::string>{pinned.id}));
    // With rank 1, FTS5 also compares its index with the table it indexes, and the statement fails
    // if they differ.
    EXPECT_TRUE(sql_exec(s(), "INSERT INTO notes_search(notes_search, rank) VALUES('integrity-check', 1)"));

    // A list that cannot be written whole writes nothing: a note too large for the store, or one
    // that the database refuses in the list's second statement.
    Note too_large = Note::create("trop", std::string(tesmora::records::max_note_bytes, 'x'), "");
    sqlite3_limit(tesmora::testing::raw_connection(s()), SQLITE_LIMIT_LENGTH, 100'000);
    Note refused = Note::create("refusée", std::string(200'000, 'x'), "");
    for (const Note& bad : {too_large, refused}) {
        Note fresh = Note::create("neuve", "", "");
        // With two notes to a statement, the bad one comes third and falls in the second. The
        // first statement has already run when the database refuses it, so fresh is missing only
        // if the whole list is undone.
        const std::vector<Note> list{fresh, Note::create("autre", "", ""), bad};
        EXPECT_FALSE(s().put_new_notes(list).has_value()) << bad.title;
        EXPECT_EQ(s().get_note(fresh.id).value(), std::nullopt);
        EXPECT_EQ(stored_rev(s()), 6);
    }
}

TEST_F(NotesTest, MergeWritesOnlyStrictlyNewerNotes)
{
    Note local = stored("local", "", 1000);
    struct Case
    {
        int64_t incoming_modified;
        bool written;
    };
    // The local time is 1000. An equal time does not win, so receiving the same copy twice writes
    // nothing and takes no revision. The written case comes last because it changes the local
    // note.
    for (auto c : {Case{1000, false}, Case{999, false}, Case{1001, true}}) {
        Note incoming = local;
        incoming.title = "incoming";
        incoming.modified = c.incoming_modified;
        int64_t rev_before = stored_rev(s());
        EXPECT_EQ(s().merge_note(incoming).value(), c.written) << c.incoming_modified;
        EXPECT_EQ(stored_rev(s()), rev_before + (c.written ? 1 : 0));
    }
    EXPECT_EQ(load(local.id).title, "incoming");

    Note unknown = Note::create("new here", "", "");
    unknown.purged = true;
    unknown.deleted = true;
    // A tombstone for a note never seen here is written all the same.
    EXPECT_TRUE(s().merge_note(unknown).value());
    EXPECT_TRUE(load(unknown.id).purged);
}

TEST_F(NotesTest, ANoteLargerThanTheLimitIsRefusedByEveryWrite)
{
    using tesmora::records::max_note_bytes;
    using tesmora::records::note_too_large_message;
    Note kept = stored("gardée", "texte", 1000);
    const int64_t rev = stored_rev(s());
    // The title counts with the body.
    Note large = kept;
    large.title = "titre";
    // The title takes 5 bytes and the body the limit less 5 plus 1, so together they are one byte
    // over.
    large.body = std::string(max_note_bytes - large.title.size() + 1, 'a');
    // Newer than the stored 1000, so the merge below is refused for its size and not for its age.
    large.modified = 2000;
    const std::string message = note_too_large_message(max_note_bytes + 1);

    auto put = s().put_note(large);
    ASSERT_FALSE(put);
    EXPECT_EQ(put.error().message(), message);
    Note saved = large;
    auto save = s().save_note(saved);
    ASSERT_FALSE(save);
    EXPECT_EQ(save.error().message(), message);
    // A refused save must not stamp the caller's note, or it would carry a time that was never
    // stored.
    EXPECT_EQ(saved.modified, large.modified);
    auto merge = s().merge_note(large);
    ASSERT_FALSE(merge);
    EXPECT_EQ(merge.error().message(), message);
    Note fresh = Note::create("", std::string(max_note_bytes + 1, 'b'), "");
    EXPECT_FALSE(s().put_note(fresh));
    // Nothing was written.
    EXPECT_EQ(s().get_note(kept.id).value()->body, "texte");
    EXPECT_FALSE(s().get_note(fresh.id).value());
    EXPECT_EQ(stored_rev(s()), rev);

    // A note of the limit itself is kept whole.
    large.body.pop_back();
    // One byte less brings title and body together to exactly the limit, which is still allowed.
    ASSERT_TRUE(s().put_note(large));
    EXPECT_EQ(s().get_note(kept.id).value()->body.size(), max_note_bytes - large.title.size());
}

TEST_F(NotesTest, TrashAndRestoreMoveTheNoteBetweenTheLists)
{
    Note a = stored("a", "", 100);
    Note b = stored("b", "", 200);
    EXPECT_EQ(ids(s().live_notes().value()), (std::vector<std::string>{b.id, a.id}));

    int64_t rev = stored_rev(s());
    // An unknown id is not an error. It writes nothing, so the revision stays.
    ASSERT_TRUE(s().trash_note("unknown").has_value());
    EXPECT_EQ(stored_rev(s()), rev);

    ASSERT_TRUE(s().trash_note(a.id).has_value());
    EXPECT_EQ(ids(s().live_notes().value()), (std::vector<std::string>{b.id}));
    EXPECT_EQ(ids(s().trashed_notes().value()), (std::vector<std::string>{a.id}));
    // Trashing counts as a modification; without a newer time, a merge elsewhere would not take
    // it.
    EXPECT_GT(load(a.id).modified, 100);

    ASSERT_TRUE(s().restore_note(a.id).has_value());
    EXPECT_EQ(s().trashed_notes().value().size(), 0u);
    EXPECT_EQ(ids(s().live_notes().value()).front(), a.id); // stamped newest
}

TEST_F(NotesTest, PurgeLeavesATombstoneThatOnlySyncLists)
{
    Note note = Note::create("secret title", "body", "dossier/sous");
    note.source = "sn:1";
    note.pinned = true;
    note.secrets.yes = {"0123456789abcdef"};
    ASSERT_TRUE(s().put_note(note).has_value());
    ASSERT_TRUE(s().trash_note(note.id).has_value());
    ASSERT_TRUE(s().purge_note(note.id).has_value());

    // The purge clears the title, the body and the secret marks, and leaves the folder, the source
    // and the pin as they were.
    Note tomb = load(note.id);
    EXPECT_TRUE(tomb.title.empty());
    EXPECT_TRUE(tomb.body.empty());
    EXPECT_EQ(tomb.secrets, tesmora::records::SecretMarks{});
    EXPECT_EQ(tomb.folder, "dossier/sous");
    EXPECT_EQ(tomb.source, "sn:1");
    EXPECT_TRUE(tomb.pinned);
    EXPECT_TRUE(tomb.purged);
    EXPECT_EQ(sql_value(s(), "SELECT deleted FROM notes"), "2");
    EXPECT_TRUE(s().live_notes().value().empty());
    EXPECT_TRUE(s().trashed_notes().value().empty());
    // One row, not three: a note is listed under its latest revision, and the tombstone is what a
    // peer has to receive.
    auto since = s().notes_since(0, 100).value();
    ASSERT_EQ(since.size(), 1u);
    EXPECT_EQ(since[0].second, tomb);

    // Purged is final for local operations.
    int64_t rev = stored_rev(s());
    // Reports success but does nothing, as the unchanged revision shows.
    ASSERT_TRUE(s().restore_note(note.id).has_value());
    EXPECT_EQ(stored_rev(s()), rev);
    EXPECT_TRUE(load(note.id).purged);
    // Trashing must not turn the stored code 2 back into an ordinary trashed note, which could
    // then be restored.
    ASSERT_TRUE(s().trash_note(note.id).has_value());
    EXPECT_TRUE(load(note.id).purged);
    ASSERT_TRUE(s().purge_note("unknown").has_value());
}

TEST_F(NotesTest, EmptyTrashPurgesEveryTrashedNote)
{
    int64_t rev = stored_rev(s());
    EXPECT_EQ(s().empty_trash().value(), 0u);
    EXPECT_EQ(stored_rev(s()), rev);

    Note keep = stored("keep", "", 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(s().trash_note(stored("bin", "", 10 + i).id).has_value());
    EXPECT_EQ(s().empty_trash().value(), 3u);
    EXPECT_TRUE(s().trashed_notes().value().empty());
    EXPECT_EQ(ids(s().live_notes().value()), (std::vector<std::string>{keep.id}));
    // Emptying deletes no row; the three notes stay as tombstones.
    EXPECT_EQ(sql_value(s(), "SELECT count(*) FROM notes WHERE deleted=2"), "3");
}

TEST_F(NotesTest, SearchIgnoresCaseAcrossUnicode)
{
    Note summer = stored("Vacances", "un bel été", 300);
    // The accented capitals stand once in the note and once in the query, against small letters on
    // the other side. Folding ASCII letters alone would miss both matches with "été".
    Note title = stored("ÉTÉ indien", "", 200);
    stored("hiver", "neige", 100);
    EXPECT_EQ(ids(s().search_notes("ÉTÉ").value()), (std::vector<std::string>{summer.id, title.id}));
    // An empty query filters nothing and gives the live notes.
    EXPECT_EQ(s().search_notes("").value().size(), 3u);
    EXPECT_TRUE(s().search_notes("absent").value().empty());
    ASSERT_TRUE(s().trash_note(summer.id).has_value());
    EXPECT_EQ(ids(s().search_notes("été").value()), (std::vector<std::string>{title.id}));
}

TEST_F(NotesTest, NotesSinceFollowsRevisionsAndTheLimit)
{
    Note a = stored("a", "", 1);
    Note b = stored("b", "", 2);
    ASSERT_TRUE(s().trash_note(a.id).has_value());
    auto since = s().notes_since(0, 10).value();
    ASSERT_EQ(since.size(), 2u);
    // Notes a and b took revisions 1 and 2, then the trashing moved a to 3. So b comes first, and
    // revision 1 belongs to no row any more.
    EXPECT_EQ(since[0].first, 2);
    EXPECT_EQ(since[0].second.id, b.id);
    EXPECT_EQ(since[1].first, 3);
    EXPECT_TRUE(since[1].second.deleted);
    EXPECT_TRUE(s().notes_since(0, 0).value().empty());
    // The given revision is itself left out: after 2, only the note at 3 remains.
    EXPECT_EQ(s().notes_since(2, 10).value().size(), 1u);
    EXPECT_EQ(s().notes_since(0, 1).value().size(), 1u);

    // A row never written since the revision column appeared keeps 0 and is not listed.
    ASSERT_TRUE(sql_exec(s(), "INSERT INTO notes(id,created,modified) VALUES('old',1,1)"));
    EXPECT_EQ(s().notes_since(0, 10).value().size(), 2u);
}

TEST_F(NotesTest, HashtagCountsCountEachNoteOnce)
{
    stored("", "#Foo #foo", 1);
    stored("#bar", "#foo", 2);
    stored("#zeta", "#alpha #Zeta", 3); // once, although in the title and the body
    Note gone = stored("", "#foo #gone", 4);
    ASSERT_TRUE(s().trash_note(gone.id).has_value());
    auto counts = s().hashtag_counts().value();
    // Tags are folded to lower case and sorted by count, then by name. foo has 2, from the first
    // two notes; the trashed note would have made it 3 and added gone.
    EXPECT_EQ(counts, (std::vector<TagCount>{{"foo", 2}, {"alpha", 1}, {"bar", 1}, {"zeta", 1}}));
}

TEST_F(NotesTest, UnreadableColumnsReadAsDefaultsOrFailClearly)
{
    Note note = stored("t", "b", 1);
    // Text that is no JSON, cut short, null, with a number among the marks or with a key given
    // twice: each reads as no marks, and the note itself can still be read.
    for (const char* junk : {"not json", "[1,2", "null", "{\"yes\":[1]}", "{\"yes\":[],\"yes\":[]}"}) {
        ASSERT_TRUE(sql_exec(s(), std::string("UPDATE notes SET secrets='") + junk + "'"));
        auto back = s().get_note(note.id);
        ASSERT_TRUE(back.has_value()) << junk;
        EXPECT_EQ((*back)->secrets, tesmora::records::SecretMarks{}) << junk;
    }
    // A column of another type, text or number, fails every reading of the note, each naming it.
    struct Wrong
    {
        const char* set;
        const char* column;
        const char* put_back;
    };
    const Wrong wrongs[] = {
        {"title=X'0102'", "title", "title='t'"},       {"folder=X'00'", "folder", "folder=''"},
        {"source=X'41'", "source", "source=''"},       {"secrets=X'7b7d'", "secrets", "secrets='{}'"},
        {"modified='soon'", "modified", "modified=1"}, {"pinned=1.5", "pinned", "pinned=0"},
    };
    // Each column is put back before the next is spoiled, so the error can only name the one under
    // test.
    for (const Wrong& w : wrongs) {
        ASSERT_TRUE(sql_exec(s(), std::string("UPDATE notes SET ") + w.set));
        auto wrong = s().get_note(note.id);
        ASSERT_FALSE(wrong.has_value()) << w.set;
        EXPECT_NE(wrong.error().message().find("invalid column type"), std::string::npos) << w.set;
        EXPECT_NE(wrong.error().message().find(std::string("name ") + w.column), std::string::npos)
            << w.set << ": " << wrong.error().message();
        // One bad row fails the whole list; the note is not silently left out of it.
        auto listed = s().live_notes();
        ASSERT_FALSE(listed.has_value()) << w.set;
        EXPECT_NE(listed.error().message().find(std::string("name ") + w.column), std::string::npos) << w.set;
        ASSERT_TRUE(sql_exec(s(), std::string("UPDATE notes SET ") + w.put_back));
        EXPECT_TRUE(s().get_note(note.id).has_value()) << w.set;
    }
}

} // namespace

// The heads the window's first frame shows are the first rows of the whole lists, in their order:
// pinned first for the notes list, the pin ignored in the trash, equal times by the newer row.
TEST_F(NotesTest, ListHeadsAreTheFirstRowsOfTheWholeLists)
{
    struct Seeded
    {
        int64_t modified;
        bool pinned, trashed;
    };
    // Seven notes are live and five trashed. Three live ones share the time 70, one of them
    // pinned, and the pinned one at 10 must still come before 85. In the trash two notes share 60,
    // and a limit of 3 cuts between them, so the order of equal times shows.
    const std::vector<Seeded> seeds = {{50, false, false}, {70, true, false},  {70, false, false},
                                       {60, true, true},   {60, false, true},  {90, false, true},
                                       {10, true, false},  {80, false, false}, {75, true, true},
                                       {70, false, false}, {20, false, true},  {85, false, false}};
    for (const Seeded& seed : seeds) {
        Note note = Note::create("t", "b", "");
        note.modified = seed.modified;
        note.pinned = seed.pinned;
        note.deleted = seed.trashed;
        ASSERT_TRUE(s().put_note(note).has_value());
    }
    // A purged note is in neither list.
    Note purged = stored("gone", "x", 95);
    ASSERT_TRUE(s().purge_note(purged.id).has_value());

    std::vector<tesmora::store::ListedRow> all = s().listed_notes(-1).value();
    // Builds the expected list by filtering and sorting in memory, apart from the query under
    // test.
    const auto whole = [&](bool trashed) {
        std::vector<tesmora::store::ListedRow> list;
        for (const auto& row : all) {
            if (row.note.deleted == trashed && !row.note.purged) list.push_back(row);
        }
        std::stable_sort(list.begin(), list.end(), [trashed](const auto& a, const auto& b) {
            // In the trash this line is skipped, so a pinned note gets no advantage there.
            if (!trashed && a.note.pinned != b.note.pinned) return a.note.pinned;
            if (a.note.modified != b.note.modified) return a.note.modified > b.note.modified;
            // The greater rowid is the note put later. As no two rows share one, the order is
            // complete and every cut has a single right answer.
            return a.rowid > b.rowid;
        });
        std::vector<std::string> out;
        for (const auto& row : list)
            out.push_back(row.note.id);
        return out;
    };
    for (bool trashed : {false, true}) {
        const std::vector<std::string> expected = whole(trashed);
        // Besides short heads, the exact length of the list and a limit well past its end, where
        // the head must be the whole list and no more.
        for (std::size_t limit :
             {std::size_t{1}, std::size_t{3}, std::size_t{4}, expected.size(), std::size_t{100}}) {
            SCOPED_TRACE(std::string(trashed ? "trash" : "notes") + ", limit " + std::to_string(limit));
            const std::vector<tesmora::store::ListedRow> rows = s().listed_head(limit, trashed).value();
            std::vector<std::string> head;
            for (const auto& row : rows)
                head.push_back(row.note.id);
            const std::size_t n = std::min(limit, expected.size());
            EXPECT_EQ(head, std::vector<std::string>(expected.begin(), expected.begin() + long(n)));
        }
    }
    auto counts = s().listed_counts().value();
    // The totals must agree with the same lists, 7 live and 5 trashed, the purged note in neither.
    EXPECT_EQ(counts.live, whole(false).size());
    EXPECT_EQ(counts.trashed, whole(true).size());
}
