// The window's lists without a window: NoteLists over a store of its own, written to by a second
// connection as another process would, checked against a whole reading of the same store.
#include "../support/raw_connection.h"
#include "../support/temp_dir.h"
#include "records/records.h"
#include "remember/deadline_index.h"
#include "store/store.h"
#include "ui/lists/lists_reading.h"
#include "ui/lists/note_lists.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace tesmora;
using namespace tesmora::ui::lists;

namespace {

// Gives a test two connections to one store in a temporary directory: window() is the one the
// lists read through, other() stands for another process. Both open at first use and stay open
// until the test ends, so a NoteLists made in the test body can rely on window() for its whole
// life.
class NoteListsTest : public ::testing::Test
{
protected:
    store::Store& window()
    {
        if (!window_) window_.emplace(open());
        return *window_;
    }
    store::Store& other()
    {
        if (!other_) other_.emplace(open());
        return *other_;
    }

    // Writes through other(), so lists built on window() learn of the note at their next reload
    // and not before.
    records::Note add_note(const std::string& title, const std::string& body, const std::string& folder = "")
    {
        records::Note note = records::Note::create(title, body, folder);
        EXPECT_TRUE(other().save_note(note));
        return note;
    }

    // Everything a screen reads, against a whole reading of the store by lists of their own.
    static void expect_same(const NoteLists& kept, const NoteLists& fresh)
    {
        EXPECT_EQ(kept.notes(), fresh.notes());
        EXPECT_EQ(kept.trashed_notes(), fresh.trashed_notes());
        EXPECT_EQ(kept.folder_counts(), fresh.folder_counts());
        EXPECT_EQ(*kept.known_tags(), *fresh.known_tags());
        EXPECT_EQ(kept.images_by_note(), fresh.images_by_note());
        EXPECT_EQ(kept.ai_points_by_note(), fresh.ai_points_by_note());
        EXPECT_EQ(kept.rail_counts().notes, fresh.rail_counts().notes);
        EXPECT_EQ(kept.rail_counts().photos, fresh.rail_counts().photos);
        EXPECT_EQ(kept.rail_counts().trash, fresh.rail_counts().trash);
        EXPECT_EQ(kept.index().words(), fresh.index().words());
        EXPECT_EQ(kept.index().tasks(), fresh.index().tasks());
        EXPECT_EQ(kept.index().tasks_done(), fresh.index().tasks_done());
        // The deadline items are worked out against the notes passed in, so each side gets its
        // own.
        EXPECT_EQ(kept.deadline_list().items(kept.notes()), fresh.deadline_list().items(fresh.notes()));
        EXPECT_EQ(kept.deadline_list().badge(), fresh.deadline_list().badge());
    }

    void expect_same_as_a_whole_reading(const NoteLists& kept)
    {
        // A connection and lists made for this one comparison have nothing kept from earlier, so
        // their reload has to read the whole store. reload() returns a failure text, or nothing
        // when it went well, hence ASSERT_FALSE.
        store::Store own = open();
        NoteLists fresh(own);
        ASSERT_FALSE(fresh.reload(false, std::nullopt));
        expect_same(kept, fresh);
    }

    static std::vector<std::string> ids(const std::vector<records::ListedNote>& notes)
    {
        std::vector<std::string> out;
        for (const auto& note : notes)
            out.push_back(note.id);
        return out;
    }

    // Runs SQL directly on the SQLite handle of other(), past the store's own methods.
    void exec(const std::string& sql)
    {
        char* error = nullptr;
        ASSERT_EQ(
            sqlite3_exec(tesmora::testing::raw_connection(other()), sql.c_str(), nullptr, nullptr, &error),
            SQLITE_OK)
            << (error ? error : "") << " in " << sql;
    }

private:
    store::Store open()
    {
        auto opened = store::Store::open(dir_.path());
        EXPECT_TRUE(opened) << (opened ? "" : opened.error().message());
        return std::move(*opened);
    }

    // Declared before the stores so that it is destroyed after them: both connections close while
    // the directory object still exists.
    tesmora::testing::TempDir dir_;
    std::optional<store::Store> window_;
    std::optional<store::Store> other_;
};

TEST_F(NoteListsTest, EveryReloadLeavesWhatAWholeReadingGives)
{
    const records::Note courses = add_note("Courses", "- [ ] pain demain\n- [x] lait #maison", "Maison");
    const records::Note travail =
        add_note("Travail", "réunion #projet\n- [ ] appeler Paul", "Bureau/Projets");
    NoteLists lists(window());
    ASSERT_FALSE(lists.reload(false, std::nullopt));
    ASSERT_EQ(lists.notes().size(), 2u);
    expect_same_as_a_whole_reading(lists);

    // Each step is another connection's write; the lists read only what changed since the last.
    struct Step
    {
        const char* what;
        std::function<void()> write;
    };
    // Captured by reference and changed in the edit step, so the text saved there is the first
    // body plus one more task line.
    records::Note edited = courses;
    const std::vector<Step> steps = {
        {"a new note", [&] { add_note("Idées", "#projet #idée une idée"); }},
        {"an edit",
         [&] {
             edited.body += "\n- [ ] beurre";
             ASSERT_TRUE(other().save_note(edited));
         }},
        {"points",
         [&] {
             ASSERT_TRUE(
                 other().save_ai_points(travail.id, "f", {{"Appeler Paul", "2099-01-02", "a_faire"}}));
         }},
        {"a note to the trash", [&] { ASSERT_TRUE(other().trash_note(travail.id)); }},
        {"back from the trash", [&] { ASSERT_TRUE(other().restore_note(travail.id)); }},
        {"purged",
         [&] {
             // The step before restored the other note, travail; this one trashes and purges
             // courses in one go, so the lists go from holding it to finding it gone, with no
             // reload in between.
             ASSERT_TRUE(other().trash_note(courses.id));
             ASSERT_TRUE(other().purge_note(courses.id));
         }},
        {"a point mark", [&] { ASSERT_TRUE(other().set_point_mark("anything", "done")); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const uint64_t before = lists.generation();
        step.write();
        ASSERT_FALSE(lists.reload(false, std::nullopt));
        // The lists must note the data version they have read up to, as seen by their own
        // connection.
        EXPECT_EQ(lists.data_version(), window().data_version());
        // A mark on a point that no note has changes nothing in the lists compared here, so
        // whether the generation moves is left open. The string_view makes this a comparison of
        // text, not of pointers.
        if (std::string_view(step.what) != "a point mark") {
            EXPECT_GT(lists.generation(), before);
        }
        expect_same_as_a_whole_reading(lists);
    }
}

TEST_F(NoteListsTest, AWriteOfTheWindowKeepsItsPlaceUntilAnotherConnectionWrites)
{
    const records::Note older = add_note("Ancienne", "texte");
    const records::Note newer = add_note("Récente", "texte");
    NoteLists lists(window());
    ASSERT_FALSE(lists.reload(false, std::nullopt));
    ASSERT_EQ(ids(lists.notes()), (std::vector<std::string>{newer.id, older.id}));

    // The window writes the older note: in the list it stays where it was, its text and the
    // hashtag counts follow at once.
    records::Note written = *window().get_note(older.id).value();
    // Taken before the save, because take_written() wants the pin and time under which the row is
    // still listed, next to the note as now written.
    const bool was_pinned = written.pinned;
    const int64_t was_modified = written.modified;
    written.body = "texte #nouveau";
    ASSERT_TRUE(window().save_note(written));
    // The revision is read after the save, so it covers this write.
    lists.take_written(written, was_pinned, was_modified, window().highest_note_rev().value());
    EXPECT_EQ(ids(lists.notes()), (std::vector<std::string>{newer.id, older.id}));
    // The size of the new text, 14 for "texte #nouveau", shows that the row was updated although
    // it did not move.
    EXPECT_EQ(lists.listed(older.id)->body_size, written.body.size());
    ASSERT_EQ(lists.known_tags()->size(), 1u);
    EXPECT_EQ(lists.known_tags()->front().tag, "nouveau");

    // The tick's reading finds nothing but that write: nothing moves.
    ASSERT_FALSE(lists.reload(true, std::nullopt));
    EXPECT_EQ(ids(lists.notes()), (std::vector<std::string>{newer.id, older.id}));
    // Another connection's write: everything takes its place.
    add_note("Autre", "");
    // The same call as above, now with a foreign write to find: this time the list is sorted
    // afresh, which also ends the place kept for the older note.
    ASSERT_FALSE(lists.reload(true, std::nullopt));
    ASSERT_EQ(lists.notes().size(), 3u);
    EXPECT_EQ(lists.notes()[0].title, "Autre");
    expect_same_as_a_whole_reading(lists);
}

TEST_F(NoteListsTest, AReloadOfOneNoteReadsThatNoteAndWhatElseWasWritten)
{
    const records::Note note = add_note("Une", "- [ ] tâche");
    NoteLists lists(window());
    ASSERT_FALSE(lists.reload(false, std::nullopt));
    // Two writes are waiting, the ticked note from the window and a new one from the other
    // connection. reload_note() is given the id of the first alone, yet must bring in both, or the
    // second would stay out of the lists.
    records::Note ticked = note;
    ticked.body = "- [x] tâche";
    ASSERT_TRUE(window().save_note(ticked));
    const records::Note elsewhere = add_note("Deux", "");
    ASSERT_FALSE(lists.reload_note(note.id, std::nullopt));
    ASSERT_NE(lists.listed(note.id), nullptr);
    EXPECT_EQ(lists.index().tasks_done(), 1u);
    EXPECT_NE(lists.listed(elsewhere.id), nullptr);
    expect_same_as_a_whole_reading(lists);
}

TEST_F(NoteListsTest, ALargeStoreShowsItsHeadUntilTheWholeReadingIsTakenIn)
{
    for (int i = 0; i < 5; ++i)
        add_note("Note " + std::to_string(i), "#tag" + std::to_string(i));
    // The threshold is shared by all NoteLists, so it is put back right after first_load() and
    // before the ASSERT: a failure there would otherwise leave it at 3 for the tests that follow.
    // Five notes against a threshold of 3 take the background path.
    const std::size_t was = NoteLists::read_in_background_from;
    NoteLists::read_in_background_from = 3;
    NoteLists lists(window());
    const bool background = lists.first_load(std::nullopt);
    NoteLists::read_in_background_from = was;
    ASSERT_TRUE(background);
    EXPECT_TRUE(lists.loading());
    // The head already has the five notes and their count, so the window has something to show
    // while loading() is true.
    EXPECT_EQ(lists.notes().size(), 5u);
    EXPECT_EQ(lists.rail_counts().notes, 5u);
    // The counts wait for the whole reading.
    EXPECT_TRUE(lists.known_tags()->empty());

    // A write meanwhile is read by the reload after the whole reading is taken in.
    auto reader = store::Store::open(window().dir());
    ASSERT_TRUE(reader);
    // The test does the background reader's work itself, on a connection of its own, which lets it
    // place a write exactly between the reading and its taking in.
    std::optional<ReadLists> whole = read_lists(*reader, *lists.workers(), nullptr);
    ASSERT_TRUE(whole);
    add_note("Pendant", "#pendant");
    lists.take_whole_reading(std::move(whole), nullptr);
    EXPECT_FALSE(lists.loading());
    // Still five: "Pendant" was saved after the reading was made. The reload that follows finds it
    // and brings the notes to six.
    EXPECT_EQ(lists.known_tags()->size(), 5u);
    ASSERT_FALSE(lists.reload(false, std::nullopt));
    EXPECT_EQ(lists.notes().size(), 6u);
    expect_same_as_a_whole_reading(lists);
}

TEST_F(NoteListsTest, AReadingThatFailsKeepsTheListsAndSaysWhy)
{
    add_note("Une", "#tag");
    NoteLists lists(window());
    ASSERT_FALSE(lists.reload(false, std::nullopt));
    // A copy, since auto drops the reference; the comparison below needs the notes as they were
    // before the failure.
    const auto listed = lists.notes();

    // With its table renamed, the reading fails. The lists must then keep their notes and hashtags
    // rather than end up empty or half filled.
    exec("ALTER TABLE notes RENAME TO notes_ailleurs");
    const auto failure = lists.reload(false, std::nullopt);
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->empty());
    EXPECT_EQ(lists.notes(), listed);
    EXPECT_EQ(lists.known_tags()->size(), 1u);

    exec("ALTER TABLE notes_ailleurs RENAME TO notes");
    // A failure must not stick: once the table is back, the next reload succeeds and picks up this
    // new note beside the old one.
    add_note("Deux", "");
    EXPECT_FALSE(lists.reload(false, std::nullopt));
    EXPECT_EQ(lists.notes().size(), 2u);
}

} // namespace
