/*
 * Checks two things: how the bytes and name of a Markdown file become a note, and how a repeated
 * import finds the notes it made before. The first tests pass bytes straight to markdown_note or
 * import_markdown_file. The folder tests run import_path on real files against a store in a
 * temporary directory, then compare the counts of created, updated and skipped notes. Within such
 * a test each step builds on the store and the files left by the step before, so moving one
 * changes the counts expected later. Note ids taken early are compared again at the end, which
 * tells a note updated in place from one made anew.
 */
#include "import/import_path.h"
#include "import/import_report.h"
#include "import/markdown_file.h"
#include "import/markdown_key.h"
#include "store/store.h"

#include "import_test_support.h"

#include <algorithm>
#include <map>
#include <set>

namespace tesmora::import {
namespace {

namespace fs = std::filesystem;
using testing::Collected;
using testing::TempDir;

// Rows are filled by position, so the order of the members matters. Being C strings, the bytes of
// a case end at the first zero byte.
struct MarkdownCase
{
    // Path inside the import: the folder comes from its leading parts, and the title from its last
    // part where no front matter gives one.
    const char* name;
    const char* bytes;
    const char* title;
    const char* body;
    const char* folder;
};

// A front matter counts when the text starts with exactly "---" and a line end, a later line
// starts with "---", and the block between holds entries. Otherwise the whole text stays the body.
// A space after the first dashes or a byte order mark before them is enough to rule it out.
TEST(MarkdownNote, TitleBodyAndFolderFromFrontMatterAndPath)
{
    // Among the edges: "title:" without a value gives an empty title, not the file name, and of
    // two titles the last wins. In "------ extra" the first three dashes close the block and "---
    // extra" stays in the body. Tags go after a blank line at the end, with "q3 plans" written as
    // #q3-plans. In "a//b/ /c.md" the empty part is dropped but the part made of one space is
    // kept. An id of 31 digits stays in the name, one of 32 goes.
    const MarkdownCase cases[] = {
        {"Work/Projects/Plan.md", "# Plan\n\nStep one", "Plan", "# Plan\n\nStep one", "Work/Projects"},
        {"Meeting.md", "---\ntitle: 'Meeting notes'\ntags: [work, 'q3 plans']\n---\nAgenda\n",
         "Meeting notes", "Agenda\n\n#work #q3-plans", ""},
        {"a.md", "---\ntags:\n- one\n- two\n\n- three\n---\nBody", "a", "Body\n\n#one #two", ""},
        {"a.md", "---\ntag: \"solo\"\n---\nBody", "a", "Body\n\n#solo", ""},
        {"a.md", "---\ntags: []\n  - \"x\"  \n---\nBody", "a", "Body\n\n#x", ""},
        {"a.md", "---\ntitle:\n---\nBody", "", "Body", ""},
        {"a.md", "---\ntitle: First\ntitle: \"Second\"\n---\n", "Second", "", ""},
        {"a.md", "---\nTitle: no\ntitle : no\n---\nBody", "a", "Body", ""},
        {"a.md", "---\nno closing line\nBody", "a", "---\nno closing line\nBody", ""},
        {"a.md", "---\n---\nBody", "a", "---\n---\nBody", ""},
        {"a.md", "--- \ntitle: x\n---\nBody", "a", "--- \ntitle: x\n---\nBody", ""},
        {"a.md", "---\ntitle: x\n------ extra\n\n\nBody\n\n", "x", "--- extra\n\n\nBody", ""},
        {"a.md", "\xEF\xBB\xBF---\ntitle: x\n---\nBody", "a", "\xEF\xBB\xBF---\ntitle: x\n---\nBody", ""},
        // A text that opens with a rule and whose block up to the next rule is no list of entries
        // keeps all of it.
        {"demo.md",
         "---\n__Advertisement :)__\n\n- __[pica](https://x.org/)__ - resize\n\nYou will like it!\n---\n\n# "
         "h1",
         "demo",
         "---\n__Advertisement :)__\n\n- __[pica](https://x.org/)__ - resize\n\nYou will like it!\n---\n\n# "
         "h1",
         ""},
        {"a.md", "---\n# Heading\n---\nBody", "a", "---\n# Heading\n---\nBody", ""},
        {"a.md", "---\n- item\ntitle: x\n---\nBody", "a", "---\n- item\ntitle: x\n---\nBody", ""},
        {"a.md", "---\ntitle: x\nurl:https://x.org\n---\nBody", "a",
         "---\ntitle: x\nurl:https://x.org\n---\nBody", ""},
        {"a.md", "---\ntitle: x\nJust a sentence.\n---\nBody", "a",
         "---\ntitle: x\nJust a sentence.\n---\nBody", ""},
        // Entries hold list items, indented lines and blank lines.
        {"a.md", "---\ndescription: >\n  folded\n  text\n\ntitle: T\naliases:\n-\n- b\n---\nBody", "T",
         "Body", ""},
        {"a.md", "---\n\"quoted key\": 1\n_private: 2\n2024: year\nnested:\n  key: value\n---\nBody", "a",
         "Body", ""},
        {"a.md", "---\r\ntitle: crlf\r\n---\r\nLine 1\r\nLine 2\r\n", "crlf", "Line 1\nLine 2", ""},
        {"Archive 89abcdef0123456789abcdef01234567/Project Plan 0123456789abcdef0123456789abcdef.md", "x",
         "Project Plan", "x", "Archive"},
        {"Archive 89abcdef0123456789abcdef0123456/Plan 0123456789abcdef0123456789abcde.md", "x",
         "Plan 0123456789abcdef0123456789abcde", "x", "Archive 89abcdef0123456789abcdef0123456"},
        {"Plan-0123456789abcdef0123456789abcdef.md", "x", "Plan-0123456789abcdef0123456789abcdef", "x", ""},
        {"notes.tar.md", "x", "notes.tar", "x", ""},
        {"README", "x", "README", "x", ""},
        {"a//b/ /c.md", "x", "c", "x", "a/b/ "},
        {"empty.md", "", "empty", "", ""},
        {"bad.md", "caf\xE9", "bad", "caf\xEF\xBF\xBD", ""},
    };
    for (const auto& c : cases) {
        const records::Note note =
            markdown_note(ImportFile{.mtime = 1234, .name = c.name, .bytes = c.bytes, .location = {}});
        // Many rows share the name a.md, so the bytes are printed too, to tell which row failed.
        EXPECT_EQ(note.title, c.title) << c.name << " / " << c.bytes;
        EXPECT_EQ(note.body, c.body) << c.name << " / " << c.bytes;
        EXPECT_EQ(note.folder, c.folder) << c.name << " / " << c.bytes;
        // With no location given, the key is built from the name as it stands, including any id
        // that the title and folder lose.
        EXPECT_EQ(note.source, std::string("md:") + c.name);
        EXPECT_EQ(note.created, 1234);
        EXPECT_EQ(note.modified, 1234);
        EXPECT_EQ(note.id.size(), 36u);
        EXPECT_FALSE(note.pinned || note.deleted || note.purged);
    }
}

// Times and the pin are taken from the front matter when they can be read; otherwise the note
// keeps the file's time and is not pinned.
TEST(MarkdownNote, FrontMatterTimesAndPinWhenTheyRead)
{
    using testing::utc_ms;
    // Lies between the 2019 and 2021 dates used below, so a single date can fall on either side of
    // it.
    const int64_t file_time = utc_ms(2020, 6, 1);
    struct TimeCase
    {
        const char* front_matter;
        int64_t created;
        int64_t modified;
        bool pinned;
    };
    // Offsets are taken into account: 10:20:30.5+01:00 is 09:20:30.500 UTC, and 04:05:06-0130 is
    // 05:35:06 UTC. A time without an offset is read as UTC. With a file time of 2020-06-01,
    // "updated: 2019-05-01" alone pulls creation back to that day, while "created: 2021-05-01"
    // alone pushes modification forward to it.
    const TimeCase cases[] = {
        {"created: 2024-03-01\nupdated: 2024-03-02T10:20:30.5+01:00\npinned: true", utc_ms(2024, 3, 1),
         utc_ms(2024, 3, 2, 9, 20, 30, 500), true},
        {"created_at: 2013-06-06T09:00:00.001Z\nupdated_at: \"2014-05-16T10:30:00.001Z\"\npinned: no",
         utc_ms(2013, 6, 6, 9, 0, 0, 1), utc_ms(2014, 5, 16, 10, 30, 0, 1), false},
        {"date: '2019-01-02 03:04'\nmodified: 2019-01-03t04:05:06-0130\npinned: Yes",
         utc_ms(2019, 1, 2, 3, 4), utc_ms(2019, 1, 3, 5, 35, 6), true},
        // Values that do not read leave the file's time; one time alone never puts the other
        // before the note's creation.
        {"created: yesterday\nupdated: 2024-13-01\npinned: maybe", file_time, file_time, false},
        {"updated: 2019-05-01", utc_ms(2019, 5, 1), utc_ms(2019, 5, 1), false},
        {"updated: 2021-05-01", file_time, utc_ms(2021, 5, 1), false},
        {"created: 2021-05-01", utc_ms(2021, 5, 1), utc_ms(2021, 5, 1), false},
        {"created: 2019-05-01", utc_ms(2019, 5, 1), file_time, false},
        // Other keys, and these keys outside a front matter, give nothing.
        {"Created: 2019-05-01\ncreation: 2019-05-01\npinned_at: true", file_time, file_time, false},
    };
    for (const auto& c : cases) {
        const std::string bytes = std::string("---\n") + c.front_matter + "\n---\nBody";
        const records::Note note =
            markdown_note(ImportFile{.mtime = file_time, .name = "a.md", .bytes = bytes, .location = {}});
        EXPECT_EQ(note.created, c.created) << c.front_matter;
        EXPECT_EQ(note.modified, c.modified) << c.front_matter;
        EXPECT_EQ(note.pinned, c.pinned) << c.front_matter;
        // The block leaves the body even when its values could not be read.
        EXPECT_EQ(note.body, "Body") << c.front_matter;
    }
    const records::Note outside = markdown_note(ImportFile{
        .mtime = file_time, .name = "a.md", .bytes = "created: 2019-05-01\npinned: true", .location = {}});
    EXPECT_EQ(outside.created, file_time);
    EXPECT_FALSE(outside.pinned);
}

TEST(MarkdownNote, WithoutModificationTimeTheCurrentTimeIsUsed)
{
    // The clock is read before and after the call, since the exact time can't be known; the note's
    // time has to fall between the two.
    const int64_t before = records::now_millis();
    const records::Note note =
        markdown_note(ImportFile{.mtime = std::nullopt, .name = "Plan.md", .bytes = "x", .location = {}});
    EXPECT_GE(note.created, before);
    EXPECT_LE(note.created, records::now_millis());
    // Equal, not merely close: taking the clock separately for each field could leave them a
    // millisecond apart.
    EXPECT_EQ(note.modified, note.created);
}

TEST(MarkdownFile, AddsItsLabelOnceAndHandsOverOneNote)
{
    // The report and the collector are shared by both imports, so the label must not be added a
    // second time while the notes add up to two.
    ImportReport report;
    Collected got;
    ASSERT_TRUE(import_markdown_file(ImportFile{.mtime = 1, .name = "a.md", .bytes = "x", .location = {}},
                                     report, got.sink()));
    ASSERT_TRUE(import_markdown_file(ImportFile{.mtime = 1, .name = "b.md", .bytes = "y", .location = {}},
                                     report, got.sink()));
    EXPECT_EQ(report.sources, std::vector<std::string>{"Markdown"});
    // Stops the test here if a note is missing, because the next line indexes both.
    ASSERT_EQ(got.notes.size(), 2u);
    EXPECT_NE(got.notes[0].id, got.notes[1].id);
}

// Imports of Markdown folders into one store, the folders moved, renamed and edited between them.
class MarkdownFolders : public ::testing::Test
{
protected:
    // Static, so that it can initialise the member db and also open a second store in another
    // directory.
    static store::Store open_store(const fs::path& dir)
    {
        auto opened = store::Store::open(dir);
        EXPECT_TRUE(opened) << opened.error().message();
        return std::move(*opened);
    }

    // Writes the named files and leaves others in the folder alone. Names may hold subfolders, as
    // in "sub/b.md".
    void write_folder(const fs::path& folder, const std::map<std::string, std::string>& files)
    {
        for (const auto& [name, bytes] : files)
            testing::write_file(folder / name, bytes);
    }

    // Written by position in the tests: Counts{0, 1, 2} means none created, one updated, two
    // skipped.
    struct Counts
    {
        uint64_t created, updated, skipped;
        bool operator==(const Counts&) const = default;
    };
    Counts run_import(const fs::path& path)
    {
        const auto report = import_path(db, path);
        // The ASSERT macros need a function returning void, so a failure is recorded here and the
        // next line returns by hand. The zeros it returns match no count the tests expect, so the
        // caller's comparison fails as well.
        EXPECT_TRUE(report) << report.error().full();
        if (!report) return {};
        // An import can succeed as a whole and still list errors, so both are checked.
        EXPECT_TRUE(report->errors.empty());
        return {report->created, report->updated, report->skipped};
    }

    using Texts = std::vector<std::pair<std::string, std::string>>;
    // Title and body of every live note, in order.
    Texts notes() const
    {
        Texts out;
        // Kept in a local because a temporary dereferenced in the loop header may be gone before
        // the loop body runs.
        const auto live = db.live_notes();
        for (const auto& n : *live)
            out.emplace_back(n.title, n.body);
        // Sorted by title, then body, so expected lists must be written in that order: "one a"
        // comes before "two a, edited" when both titles are "a".
        std::sort(out.begin(), out.end());
        return out;
    }

    // An unchanged set shows that notes were kept, which equal titles and bodies alone would not
    // prove.
    std::set<std::string> ids() const
    {
        std::set<std::string> out;
        const auto live = db.live_notes();
        for (const auto& n : *live)
            out.insert(n.id);
        return out;
    }

    // No key holds a path of the disk.
    void expect_keys_without_paths() const
    {
        const auto live = db.live_notes();
        for (const auto& n : *live) {
            // Tells these keys from those made of "md:" and a whole path, which
            // NotesOfWholePathKeysAreTakenOver stores by hand.
            EXPECT_TRUE(n.source.starts_with("md:~")) << n.source;
            EXPECT_EQ(n.source.find(input.path().string()), std::string::npos) << n.source;
        }
    }

    // Two directories, so that importing the whole of input does not run into the store's own
    // files.
    TempDir data, input;
    // Must stay below data: members are initialised in the order declared, and this one opens the
    // store in that directory. It is also destroyed first.
    store::Store db = open_store(data.path());
};

TEST_F(MarkdownFolders, AFolderMovedAndRenamedUpdatesItsNotesInPlace)
{
    write_folder(input / "notes", {{"a.md", "alpha"}, {"sub/b.md", "beta"}, {"c.md", "gamma"}});
    EXPECT_EQ(run_import(input / "notes"), (Counts{3, 0, 0}));
    const auto before = ids();

    // A rename does not create missing parent directories.
    fs::create_directories(input / "elsewhere");
    fs::rename(input / "notes", input / "elsewhere/renamed");
    testing::write_file(input / "elsewhere/renamed/sub/b.md", "beta, edited");
    // The move and the edit arrive in one import. Two of the three files are unchanged, and the
    // folder is recognised with them, so b.md updates its note instead of adding another.
    EXPECT_EQ(run_import(input / "elsewhere/renamed"), (Counts{0, 1, 2}));
    EXPECT_EQ(notes(), (Texts{{"a", "alpha"}, {"b", "beta, edited"}, {"c", "gamma"}}));
    // From where it was imported before, as from its new place: nothing new.
    fs::rename(input / "elsewhere/renamed", input / "notes");
    EXPECT_EQ(run_import(input / "notes"), (Counts{0, 0, 3}));
    // A file or a folder inside it, or a folder around it: its files are still the folder's.
    EXPECT_EQ(run_import(input / "notes/sub/b.md"), (Counts{0, 0, 1}));
    EXPECT_EQ(run_import(input / "notes/sub"), (Counts{0, 0, 1}));
    EXPECT_EQ(run_import(input.path()), (Counts{0, 0, 3}));
    EXPECT_EQ(ids(), before);
    expect_keys_without_paths();

    // The same folder as a zip archive moved to another name.
    fs::remove_all(input / "notes");
    // The folder was removed first: while a place still holds the files, the same files elsewhere
    // count as a copy. The archive leaves out c.md, hence two skipped and not three.
    testing::make_zip(input / "first.zip", {{"a.md", "alpha"}, {"sub/b.md", "beta, edited"}});
    EXPECT_EQ(run_import(input / "first.zip"), (Counts{0, 0, 2}));
    fs::rename(input / "first.zip", input / "second.zip");
    EXPECT_EQ(run_import(input / "second.zip"), (Counts{0, 0, 2}));
    // Also shows that the note of c.md stays, though the archive doesn't hold that file.
    EXPECT_EQ(ids(), before);
}

TEST_F(MarkdownFolders, TwoFoldersWithTheSameNamesStayApart)
{
    // One file the same in both: most of their files differ, so they are two folders.
    write_folder(input / "one", {{"a.md", "one a"}, {"sub/b.md", "one b"}, {"same.md", "same"}});
    write_folder(input / "two", {{"a.md", "two a"}, {"sub/b.md", "two b"}, {"same.md", "same"}});
    EXPECT_EQ(run_import(input / "one"), (Counts{3, 0, 0}));
    EXPECT_EQ(run_import(input / "two"), (Counts{3, 0, 0}));
    EXPECT_EQ(run_import(input / "one"), (Counts{0, 0, 3}));
    EXPECT_EQ(run_import(input / "two"), (Counts{0, 0, 3}));

    testing::write_file(input / "two/a.md", "two a, edited");
    EXPECT_EQ(run_import(input / "two"), (Counts{0, 1, 2}));
    // "same" appears twice, once for each folder, and the edit reached the note of "two" while
    // "one a" kept its text.
    EXPECT_EQ(notes(), (Texts{{"a", "one a"},
                              {"a", "two a, edited"},
                              {"b", "one b"},
                              {"b", "two b"},
                              {"same", "same"},
                              {"same", "same"}}));
    expect_keys_without_paths();
}

TEST_F(MarkdownFolders, ACopyIsAnotherFolderWhileItsOriginalStillHoldsTheFiles)
{
    const std::vector<std::pair<std::string, std::string>> entries = {{"a.md", "alpha"},
                                                                      {"sub/b.md", "beta"}};
    testing::make_zip(input / "first.zip", entries);
    EXPECT_EQ(run_import(input / "first.zip"), (Counts{2, 0, 0}));
    fs::copy_file(input / "first.zip", input / "copy.zip");
    EXPECT_EQ(run_import(input / "copy.zip"), (Counts{2, 0, 0}));
    // Once the original is gone, its files found elsewhere are its own again.
    fs::remove(input / "first.zip");
    fs::rename(input / "copy.zip", input / "moved.zip");
    // Both places imported before are gone by now, so the files are matched to notes already
    // stored.
    EXPECT_EQ(run_import(input / "moved.zip"), (Counts{0, 0, 2}));

    // A folder: only a place that still holds one of the files makes the other a copy.
    write_folder(input / "notes", {{"d.md", "delta"}, {"e.md", "epsilon"}});
    EXPECT_EQ(run_import(input / "notes"), (Counts{2, 0, 0}));
    fs::copy(input / "notes", input / "copy", fs::copy_options::recursive);
    EXPECT_EQ(run_import(input / "copy"), (Counts{2, 0, 0}));
    // The folder itself stays, but empty, so it no longer makes the other one a copy.
    fs::remove(input / "notes/d.md");
    fs::remove(input / "notes/e.md");
    fs::rename(input / "copy", input / "again");
    EXPECT_EQ(run_import(input / "again"), (Counts{0, 0, 2}));
    // Two notes each from first.zip, copy.zip, notes and copy; the two moves added none.
    EXPECT_EQ(notes().size(), 8u);
    expect_keys_without_paths();
}

TEST_F(MarkdownFolders, AFileNamedDirectly)
{
    testing::write_file(input / "x/solo.md", "solo");
    EXPECT_EQ(run_import(input / "x/solo.md"), (Counts{1, 0, 0}));
    EXPECT_EQ(run_import(input / "x/solo.md"), (Counts{0, 0, 1}));
    // Its folder is the place it was found in.
    EXPECT_EQ(run_import(input / "x"), (Counts{0, 0, 1}));
    fs::create_directories(input / "y");
    fs::rename(input / "x/solo.md", input / "y/solo.md");
    EXPECT_EQ(run_import(input / "y/solo.md"), (Counts{0, 0, 1}));
    // Edited only after the move was imported, so the file is found by its new place although its
    // text has changed.
    testing::write_file(input / "y/solo.md", "solo, edited");
    EXPECT_EQ(run_import(input / "y/solo.md"), (Counts{0, 1, 0}));
    // Another file of that name elsewhere is another note.
    testing::write_file(input / "z/solo.md", "another one");
    EXPECT_EQ(run_import(input / "z/solo.md"), (Counts{1, 0, 0}));
    EXPECT_EQ(notes(), (Texts{{"solo", "another one"}, {"solo", "solo, edited"}}));
    expect_keys_without_paths();
}

TEST_F(MarkdownFolders, NotesOfWholePathKeysAreTakenOver)
{
    // As an earlier version stored them: "md:" and the file's whole path.
    const fs::path old_place = input / "old";
    const std::map<std::string, std::string> files = {
        {"a.md", "alpha"}, {"sub/b.md", "beta"}, {"c.md", "gamma"}};
    write_folder(old_place, files);
    for (const auto& [name, bytes] : files) {
        // Resolves links in the temporary path, as the key must equal the path that the import
        // arrives at.
        const std::string location = fs::weakly_canonical(old_place / name).string();
        records::Note note =
            markdown_note(ImportFile{.mtime = 1000, .name = name, .bytes = bytes, .location = location});
        // Replaces whatever key markdown_note chose with the whole-path form.
        note.source = "md:" + location;
        ASSERT_TRUE(db.put_note(note));
    }
    const auto before = ids();

    // From the same place, one file added to: what it adds joins its note (what the earlier import
    // gave is not known, but the file holds all the note holds).
    testing::write_file(old_place / "c.md", "gamma\nedited");
    EXPECT_EQ(run_import(old_place), (Counts{0, 1, 2}));
    EXPECT_EQ(ids(), before);
    // All three keys have the new form, though two notes were counted as skipped: a change of key
    // alone is no update.
    expect_keys_without_paths();

    // Moved, into a store that still has the keys of the old place: taken over as one folder.
    TempDir other_data;
    store::Store other = open_store(other_data.path());
    const auto taken = db.live_notes();
    for (const auto& n : *taken) {
        // The copy keeps id and text, so the ids can still be compared with those of the first
        // store.
        records::Note earlier = n;
        // Rebuilds the whole-path key from the part after the first slash, so a source ending in
        // "/sub/b.md" becomes "md:", the old folder and "/sub/b.md". This relies on no slash
        // standing before the relative path.
        earlier.source =
            "md:" + fs::weakly_canonical(old_place).string() + "/" + n.source.substr(n.source.find('/') + 1);
        ASSERT_TRUE(other.put_note(earlier));
    }
    fs::rename(old_place, input / "new");
    testing::write_file(input / "new/a.md", "alpha\nedited");
    // Called directly because run_import is bound to db, not to this second store.
    const auto report = import_path(other, input / "new");
    ASSERT_TRUE(report) << report.error().full();
    EXPECT_EQ(report->created, 0u);
    EXPECT_EQ(report->updated, 1u);
    EXPECT_EQ(report->skipped, 2u);
    const auto moved = other.live_notes();
    ASSERT_EQ(moved->size(), 3u);
    for (const auto& n : *moved) {
        EXPECT_TRUE(n.source.starts_with("md:~")) << n.source;
        EXPECT_TRUE(before.contains(n.id));
    }
}

TEST(StripIdSuffix, OnlyASpaceAndExactly32HexDigits)
{
    EXPECT_EQ(strip_id_suffix("Plan 0123456789ABCDEF0123456789abcdef"), "Plan");
    EXPECT_EQ(strip_id_suffix("Plan 0123456789abcdef0123456789abcdeg"),
              "Plan 0123456789abcdef0123456789abcdeg");
    // A name that is nothing but the suffix becomes empty. Digits may be of either case, but a "g"
    // among them keeps the name whole.
    EXPECT_EQ(strip_id_suffix(" 0123456789abcdef0123456789abcdef"), "");
    EXPECT_EQ(strip_id_suffix("Plan"), "Plan");
}

} // namespace
} // namespace tesmora::import
