// The importers over real exports: the files other open-source projects ship as their own test
// data (Evernote, Google Keep, Simplenote, Standard Notes, Markdown vaults and archives). They are
// read where they are kept, beside the project, and never copied into it; without them these tests
// are skipped.
#include "analysis/tasks.h"
#include "analysis/unicode.h"
#include "import/export_archive.h"
#include "import/import_path.h"
#include "import/markdown_key.h"
#include "records/records.h"
#include "store/store.h"

#include "import_test_support.h"

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <set>

namespace tesmora::import {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The shared folder of real exports lies beside the project's checkout, or beside a folder around it.
std::optional<fs::path> real_exports()
{
    // The climb starts two levels above TESMORA_FIXTURES and goes up one parent at a time, so the
    // nearest folder that holds shared/realworld-imports/fixtures is the one taken.
    for (fs::path at = fs::path(TESMORA_FIXTURES).parent_path().parent_path(); !at.empty();
         at = at.parent_path()) {
        const fs::path candidate = at / "shared" / "realworld-imports" / "fixtures";
        // With an error code given, is_directory answers false for a path it cannot read instead
        // of throwing, and the climb goes on to the next parent.
        std::error_code ec;
        if (fs::is_directory(candidate, ec)) return candidate;
        // The parent of a file system's root is the root itself, so an absolute path never becomes
        // empty: this break ends the loop there. A relative path does become empty and ends it by
        // the loop's own condition.
        if (at == at.parent_path()) break;
    }
    return std::nullopt;
}

// A skip in SetUp keeps the test's body from running, so the tests below use the root without
// asking whether it was found.
class RealExports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto found = real_exports();
        if (!found) GTEST_SKIP() << "no real exports beside the project";
        root = *found;
    }

    // Set before a test's body runs; the paths in every_file are relative to it.
    fs::path root;
};

// One import into a new store in a temporary folder of its own, so that what one Imported holds
// never counts in another. Members are destroyed in reverse order, so the store is closed before
// the folder under it goes; keep data declared before db.
struct Imported
{
    TempDir data;
    // Optional because the store can only be opened in the constructor's body, after the members
    // exist. Tests also pass it to import_path again to import a second time into the same store.
    std::optional<store::Store> db;
    // Starts as an empty report and is replaced by import_path's answer once the store is open.
    Result<ImportReport> report = ImportReport{};

    explicit Imported(const fs::path& path)
    {
        // A fatal ASSERT cannot stand in a constructor, as it returns a value; the check is an
        // EXPECT followed by a plain return.
        auto opened = store::Store::open(data.path());
        EXPECT_TRUE(opened) << opened.error().message();
        if (!opened) return;
        db.emplace(std::move(*opened));
        report = import_path(*db, path);
    }

    // Reads the store anew at each call and returns a list of its own, so it also shows what a
    // later import into db has changed. Tests that need an iterator or several looks at one list
    // keep the result in a variable.
    std::vector<records::Note> live() const
    {
        auto notes = db->live_notes();
        EXPECT_TRUE(notes) << notes.error().message();
        return notes ? *notes : std::vector<records::Note>{};
    }

    // The comparison is exact, so a title with a space left at either end is not found; the title
    // tests rely on this. Of several notes with one title the first that live() lists is returned,
    // as a copy that outlives the list.
    std::optional<records::Note> titled(std::string_view title) const
    {
        for (auto& note : live()) {
            if (note.title == title) return note;
        }
        return std::nullopt;
    }
};

// Splits at line feeds only and keeps empty lines: "a\nb\n" gives "a", "b" and "", and an empty
// text gives one empty line. The views point into the text given, which has to outlive them.
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (true) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        // Without a further line feed the substr above has already taken the whole rest, so the
        // last piece is in the list when the loop ends.
        if (end == std::string_view::npos) return lines;
        text.remove_prefix(end + 1);
    }
}

// What each file holds, counted from the file itself: its notes (trashed and deleted ones are not
// notes to import), its task states (to-do marks, checklist items, Evernote's task blocks, Keep's
// list items, task lines written in the text) and its attachments (which stay out).
struct FileHolds
{
    // Relative to the root, with forward slashes, spelled exactly as on disk: the first test
    // compares it as a string.
    const char* path;
    // The number expected both in the report's created count and among the store's live notes.
    std::size_t notes;
    std::size_t open_tasks;
    std::size_t done_tasks;
    uint64_t attachments;
};

// A row reads path, notes, open tasks, done tasks, attachments: checklist.enex with 1, 7, 2, 0 is
// one note with seven open and two done tasks and nothing left out. A row with no notes is a file
// that must import none, such as the deleted Keep note. A file added to the folder needs a row
// here, or the first test fails.
constexpr FileHolds every_file[] = {
    {"enex/notesnook-importer/DirTest1.enex", 1, 0, 0, 0},
    {"enex/notesnook-importer/Essay Outline.enex", 1, 0, 0, 1},
    {"enex/notesnook-importer/First Notebook.enex", 3, 0, 0, 0},
    {"enex/notesnook-importer/checklist.enex", 1, 7, 2, 0},
    {"enex/notesnook-importer/ll.enex", 1, 4, 3, 2},
    {"enex/notesnook-importer/note-with-internal-link.enex", 2, 0, 0, 0},
    {"enex/notesnook-importer/rich-links.enex", 1, 0, 0, 0},
    {"enex/notesnook-importer/test-case-sensitive.enex", 1, 0, 0, 0},
    {"enex/notesnook-importer/test-encoded-characters.enex", 1, 0, 0, 0},
    {"enex/notesnook-importer/test-noteWithNestedTagsAndSpaces.enex", 1, 0, 0, 0},
    {"enex/notesnook-importer/test-tasks.enex", 1, 2, 0, 0},
    {"enex/notesnook-importer/test-twoNotesWithSameName.enex", 2, 0, 0, 0},
    {"enex/notesnook-importer/test-webclip_full-page-no-attribute.enex", 1, 0, 0, 22},
    {"enex/obsidian-importer/code-block-indentation.enex", 3, 0, 0, 0},
    {"enex/obsidian-importer/code-block-language.enex", 1, 0, 0, 0},
    {"enex/obsidian-importer/image-size.enex", 1, 0, 0, 1},
    {"enex/obsidian-importer/long-attachment-name.enex", 1, 0, 0, 1},
    {"enex/obsidian-importer/no-updated-time.enex", 1, 0, 0, 0},
    {"enex/obsidian-importer/source-of-webclip.enex", 1, 0, 0, 0},
    {"enex/obsidian-importer/test-file-with-many-dots.enex", 1, 0, 0, 1},
    {"enex/obsidian-importer/test-internotebook_links_B.enex", 3, 0, 0, 0},
    {"enex/obsidian-importer/test-resource-attributes-single-child.enex", 2, 0, 0, 2},
    {"enex/obsidian-importer/test-task-lists.enex", 1, 4, 4, 0},
    {"enex/standardnotes-app/exported-notes.enex", 2, 0, 0, 0},
    {"enex/yarle/Debug.enex", 1, 0, 0, 2},
    {"enex/yarle/case-insensitive.enex", 2, 0, 0, 0},
    {"enex/yarle/charmapNotebookTest.enex", 1, 0, 0, 0},
    {"enex/yarle/huge-html.enex", 1, 0, 0, 17},
    {"enex/yarle/newlines_plain_EN.enex", 1, 0, 0, 0},
    {"enex/yarle/sanitize_fulltest.enex", 2, 0, 0, 1},
    {"enex/yarle/test-#[notebook]^.enex", 1, 0, 0, 0},
    {"enex/yarle/test-3NotesWithSameName.enex", 3, 0, 0, 0},
    {"enex/yarle/test-URLEncodingLinksAndFiles.enex", 1, 0, 0, 1},
    {"enex/yarle/test-checkboxes.enex", 1, 1, 1, 0},
    {"enex/yarle/test-checklist.enex", 1, 5, 2, 0},
    {"enex/yarle/test-empty-en-todo.enex", 1, 1, 2, 0},
    {"enex/yarle/test-encryption.enex", 1, 0, 0, 0},
    {"enex/yarle/test-headings.enex", 1, 0, 0, 0},
    {"enex/yarle/test-highlights.enex", 1, 0, 0, 0},
    {"enex/yarle/test-intend-newlines.enex", 1, 0, 0, 0},
    {"enex/yarle/test-invalid-tags.enex", 1, 0, 0, 0},
    {"enex/yarle/test-list.enex", 1, 0, 0, 0},
    {"enex/yarle/test-long-note.enex", 1, 0, 0, 0},
    {"enex/yarle/test-noteWithCodeBlock.enex", 1, 0, 0, 0},
    {"enex/yarle/test-noteWithNestedTags.enex", 1, 0, 0, 0},
    {"enex/yarle/test-noteWithTags.enex", 1, 0, 0, 0},
    {"enex/yarle/test-noteWithoutMetadata.enex", 1, 0, 0, 0},
    {"enex/yarle/test-old-note.enex", 1, 0, 0, 0},
    {"enex/yarle/test-pdfAttachment.enex", 1, 0, 0, 1},
    {"enex/yarle/test-reminder.enex", 1, 0, 0, 0},
    {"enex/yarle/test-specialItems.enex", 1, 1, 1, 0},
    {"enex/yarle/test-sublists-invalid.enex", 1, 0, 0, 0},
    {"enex/yarle/test-sublists-valid.enex", 1, 0, 0, 0},
    {"enex/yarle/test-table.enex", 1, 0, 0, 0},
    {"enex/yarle/test-things-to-do.enex", 1, 4, 1, 0},
    {"enex/yarle/test-twoNotes.enex", 2, 0, 0, 1},
    {"enex/yarle/test-webclip_article.enex", 1, 0, 0, 0},
    {"enex/yarle/test_legacy.enex", 1, 0, 0, 0},
    {"enex/yarle/text styles.enex", 1, 0, 0, 0},
    {"enex/yarle/two-untitled-notes-with-toc.enex", 3, 0, 0, 0},
    {"keep/notesnook-importer/takeout-20260605T094613Z-3-001.zip", 1, 0, 0, 0},
    {"keep/notesnook-importer/takeout.zip", 5, 4, 0, 2},
    {"keep/notesnook-importer/takeout2.zip", 8, 4, 0, 5},
    {"keep/obsidian-importer/broken-json-note.json", 0, 0, 0, 0},
    {"keep/obsidian-importer/invalid-keep-json-note.json", 1, 0, 0, 0},
    {"keep/obsidian-importer/notes/2023-08-01T14_29_43.842+10_00.json", 1, 0, 0, 1},
    {"keep/obsidian-importer/notes/Archived note.json", 1, 0, 0, 0},
    {"keep/obsidian-importer/notes/Background colour note.json", 1, 0, 0, 0},
    {"keep/obsidian-importer/notes/Checklist note.json", 1, 5, 0, 0},
    {"keep/obsidian-importer/notes/Deleted note.json", 0, 0, 0, 0},
    {"keep/obsidian-importer/notes/Drawings (multiple) note.json", 1, 0, 0, 2},
    {"keep/obsidian-importer/notes/Hashtags _ labels note.json", 1, 0, 0, 0},
    {"keep/obsidian-importer/notes/Image, label, and body text note.json", 1, 0, 0, 1},
    {"keep/obsidian-importer/notes/Invalid title characters note !@#$_^_()_+~`{}[]_.json", 1, 0, 0, 0},
    {"keep/obsidian-importer/notes/Labelled note.json", 1, 0, 0, 0},
    {"keep/obsidian-importer/notes/Multiline title note_Second line.json", 1, 0, 0, 0},
    {"keep/obsidian-importer/notes/Pinned text note.json", 1, 0, 0, 0},
    {"keep/obsidian-importer/notes/Voice recording.json", 1, 0, 0, 1},
    {"keep/standardnotes-app/note-1.json", 1, 0, 0, 0},
    {"markdown/notesnook-importer/Tu es né sans prévenir.md", 1, 0, 0, 0},
    {"markdown/notesnook-importer/gulp4_configuration.md", 1, 0, 0, 0},
    {"markdown/notesnook-importer/md-with-frontmatter.md", 1, 0, 0, 0},
    {"markdown/notesnook-importer/notion-import.zip", 1, 0, 0, 0},
    {"markdown/notesnook-importer/test.md", 1, 0, 0, 0},
    {"markdown/notesnook-importer/test2.md", 1, 0, 0, 0},
    {"markdown/notesnook-importer/test3.zip", 1, 0, 0, 0},
    {"markdown/notesnook-importer/with-resources.zip", 2, 0, 0, 0},
    {"markdown/obsidian-importer/Ulysses Export.zip", 2, 0, 0, 0},
    {"markdown/obsidian-importer/code.md", 1, 0, 0, 0},
    {"markdown/obsidian-importer/frontmatter.md", 1, 0, 0, 0},
    {"markdown/obsidian-importer/leading.md", 1, 0, 0, 0},
    {"markdown/obsidian-importer/lists.md", 1, 0, 0, 0},
    {"markdown/obsidian-importer/tags.md", 1, 0, 0, 0},
    {"markdown/standardnotes-app/my-note.md", 1, 0, 0, 0},
    {"simplenote/notesnook-importer/notes_1.zip", 7, 0, 0, 0},
    {"simplenote/notesnook-importer/simplenote.zip", 2, 0, 0, 0},
    {"simplenote/standardnotes-app/notes.json", 2, 0, 0, 0},
    {"standardnotes/notesnook-importer/Standard Notes Backup - Fri Jan 14 2022 10_31_29 GMT+0500.zip", 63, 9,
     14, 0},
    {"standardnotes/notesnook-importer/Standard Notes Backup - Tue Aug 29 2023 08_51_11 GMT-0700.zip", 6, 0,
     0, 0},
    {"standardnotes/notesnook-importer/Standard Notes Backup and Import File-custom.zip", 1, 0, 0, 0},
};

// Runs in two steps: the folder is compared with the table, so that no file goes untested, then
// each row is imported alone and its counts checked.
TEST_F(RealExports, EveryNoteAndTaskStateOfEveryFileIsImportedOnce)
{
    std::set<std::string> listed;
    for (const auto& holds : every_file)
        listed.insert(holds.path);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // The recursive walk also yields the folders themselves, which have no row.
        if (!entry.is_regular_file()) continue;
        // The root is cut off by comparing the paths as text, without reading the disk, which
        // leaves the same form as the table's paths.
        EXPECT_TRUE(listed.contains(entry.path().lexically_relative(root).string()))
            << entry.path() << " is not in the table";
    }

    for (const auto& holds : every_file) {
        SCOPED_TRACE(holds.path);
        // A new store for each row: notes that two files share would otherwise be recognised in
        // the second one and its created count would fall short.
        Imported imported(root / holds.path);
        // A fatal failure ends the whole test here, since nothing below has a meaning without a
        // report; the EXPECT checks further down let the remaining rows run.
        ASSERT_TRUE(imported.report) << imported.report.error().message();
        const ImportReport& report = *imported.report;
        // The one file that is not JSON although it says so is the only error.
        EXPECT_EQ(report.errors.size(),
                  std::string_view(holds.path).ends_with("broken-json-note.json") ? 1u : 0u)
            << ::testing::PrintToString(report.errors);
        EXPECT_EQ(report.created, holds.notes);
        EXPECT_EQ(report.attachments_left_out, holds.attachments);
        const auto notes = imported.live();
        // The report and the store are counted separately: a note reported as created but written
        // over another would show only here.
        EXPECT_EQ(notes.size(), holds.notes);
        std::size_t open = 0, done = 0;
        for (const auto& note : notes) {
            // The conditional yields the counter itself and not a copy of its value, so the
            // increment raises either done or open.
            for (const auto& task : analysis::task_lines(note.body))
                ++(task.done ? done : open);
            // Bodies and titles are to hold line feeds alone, whatever line ends the file was
            // written with.
            EXPECT_EQ(note.body.find('\r'), std::string::npos) << note.title;
            EXPECT_EQ(note.title.find('\r'), std::string::npos) << note.title;
            // Trimming a title that was already trimmed changes nothing, so any difference means
            // that space was left at an end.
            EXPECT_EQ(std::string(analysis::trim(note.title)), note.title);
        }
        EXPECT_EQ(open, holds.open_tasks);
        EXPECT_EQ(done, holds.done_tasks);

        // The same path into the same store a second time: the notes have to be recognised as the
        // ones already there, so nothing is created and nothing counts as updated.
        auto again = import_path(*imported.db, root / holds.path);
        ASSERT_TRUE(again) << again.error().message();
        EXPECT_EQ(again->created, 0u);
        EXPECT_EQ(again->updated, 0u);
    }
}

// Compares the identity and the source key as well as the text, the folder, the times and the
// flags, so a round trip that kept the words but lost a date, a pin or a key fails.
bool same_note(const records::Note& a, const records::Note& b)
{
    return a.id == b.id && a.title == b.title && a.body == b.body && a.folder == b.folder &&
           a.source == b.source && a.created == b.created && a.modified == b.modified &&
           a.pinned == b.pinned && a.deleted == b.deleted;
}

TEST_F(RealExports, TheWholeFolderImportsOnceAndAnExportGivesTheSameNotes)
{
    // The root is given as one path, so Markdown files, single exports and archives of all the
    // sources go through one import into one store.
    Imported imported(root);
    ASSERT_TRUE(imported.report) << imported.report.error().message();
    std::size_t notes = 0;
    for (const auto& holds : every_file)
        notes += holds.notes;
    // Two Takeouts of one account hold five notes under the same names: the same notes, once each.
    notes -= 5;
    // In the table takeout.zip has 5 notes and takeout2.zip has 8. Five of them are the same
    // notes, so the two archives add 8 to the store and not 13, which is why the plain sum of the
    // rows is too high by five.
    EXPECT_EQ(imported.report->created, notes);
    EXPECT_EQ(imported.live().size(), notes);

    auto again = import_path(*imported.db, root);
    ASSERT_TRUE(again) << again.error().message();
    // Neither count can be below zero, so a sum of zero means that both are.
    EXPECT_EQ(again->created + again->updated, 0u);

    TempDir out;
    auto written = write_export(*imported.db, out / "export.zip");
    ASSERT_TRUE(written) << written.error().message();
    // write_export answers with the number of notes it wrote, which has to be all the live ones.
    EXPECT_EQ(*written, notes);
    // The archive is read into a second, empty store, so whatever is found there came through the
    // export and not from the first import.
    Imported round(out / "export.zip");
    ASSERT_TRUE(round.report) << round.report.error().message();
    // Takes its list by value and sorts that copy. Pairing by id frees the comparison from the
    // order in which the two stores list their notes, and works only because the export carries
    // the ids.
    auto by_id = [](std::vector<records::Note> list) {
        std::ranges::sort(list, {}, &records::Note::id);
        return list;
    };
    const auto before = by_id(imported.live());
    const auto after = by_id(round.live());
    // Fatal, because the loop below indexes both lists up to the size of the first.
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(same_note(before[i], after[i])) << before[i].title;
}

// The addresses of the links of an Evernote file, read from its markup: the file's own text, its
// references decoded.
std::vector<std::string> link_addresses(const std::string& enex)
{
    // The space after the a keeps longer tag names such as abbr out, and [^>]*? keeps the search
    // inside the one tag. Group 2 is an address in double quotes, group 3 one in single quotes.
    // The expression is static so that it is compiled once for all the files.
    static const std::regex href(R"re(<a\s[^>]*?\bhref\s*=\s*("([^"]*)"|'([^']*)'))re", std::regex::icase);
    std::vector<std::string> out;
    for (std::sregex_iterator it(enex.begin(), enex.end(), href), end; it != end; ++it) {
        // Only one of the two groups takes part in a match; asking for group 2 first also keeps an
        // empty address in double quotes from being looked for in group 3.
        std::string address = (*it)[2].matched ? (*it)[2].str() : (*it)[3].str();
        for (const auto& [from, to] :
             {std::pair{"&amp;", "&"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}}) {
            // A reference shrinks to one character and the search goes on behind it, so what was
            // just written is not read again: "&amp;amp;" becomes "&amp;" and stays so in this
            // pass.
            for (std::size_t at = address.find(from); at != std::string::npos;
                 at = address.find(from, at + 1))
                address.replace(at, std::string_view(from).size(), to);
        }
        // An empty address would be found in any body and prove nothing, so it is left out of the
        // list and of the count.
        if (!analysis::trim(address).empty()) out.emplace_back(analysis::trim(address));
    }
    return out;
}

TEST_F(RealExports, EvernoteLinksKeepTheirAddressesAndListsTheirShape)
{
    // Counts the addresses over all the Evernote files, so that the total can be checked after the
    // loop.
    std::size_t addresses = 0;
    for (const auto& holds : every_file) {
        // The table serves here only as the list of files; its counts are not used.
        if (!std::string_view(holds.path).ends_with(".enex")) continue;
        SCOPED_TRACE(holds.path);
        Imported imported(root / holds.path);
        ASSERT_TRUE(imported.report) << imported.report.error().message();
        // The bodies of a file are joined because link_addresses reads the whole file and does not
        // say which note an address belongs to. The line feed keeps the end of one body from
        // running into the start of the next.
        std::string bodies;
        for (const auto& note : imported.live()) {
            bodies += note.body + "\n";
            // Evernote writes each item's text in a block of its own: no marker is left alone.
            for (const auto line : lines_of(note.body))
                EXPECT_NE(analysis::trim(line), "-") << note.title;
        }
        for (const auto& address : link_addresses(testing::read_file(root / holds.path))) {
            ++addresses;
            // The address has to stand in the text letter for letter with its references decoded;
            // one that was shortened or still encoded is not found.
            EXPECT_NE(bodies.find(address), std::string::npos) << address;
        }
    }
    // Guards the check in the loop: if the expression stopped matching, the lists would be empty
    // and the loop would pass without having looked at a single link.
    EXPECT_EQ(addresses, 278u);

    Imported links(root / "enex/yarle/test-checklist.enex");
    ASSERT_TRUE(links.report);
    const auto checklist = links.titled("test-checkbox.v10.48");
    ASSERT_TRUE(checklist);
    // An ampersand is written as a reference in the file's markup. Here it has to come out as a
    // plain character twice, in the item's text and inside the address, with the open mark kept
    // before it.
    EXPECT_NE(checklist->body.find("- [ ] Checklist bold and & [link](https://example.com/?a=1&b=2)"),
              std::string::npos)
        << checklist->body;

    Imported sublists(root / "enex/yarle/test-sublists-invalid.enex");
    ASSERT_TRUE(sublists.report);
    ASSERT_EQ(sublists.live().size(), 1u);
    EXPECT_EQ(sublists.live()[0].body, "- List item 1\n"
                                       "  - List item 1.1\n"
                                       "    - List item 1.1.1\n"
                                       "  - List item 1.2\n"
                                       "    - List item 1.2.1\n"
                                       "      - List item 1.2.1.1\n"
                                       "  - List item 1.3\n"
                                       "- List item 2\n"
                                       "  - List item 2.1\n"
                                       "- List item 3");
}

TEST_F(RealExports, EvernoteChecklistsAreTasks)
{
    Imported imported(root / "enex/obsidian-importer/test-task-lists.enex");
    ASSERT_TRUE(imported.report) << imported.report.error().message();
    ASSERT_EQ(imported.live().size(), 1u);
    // Four ways of writing a checklist give the same task lines, and an item with a box loses its
    // number. Only the list without boxes keeps "1." and "2.". The four open and four done tasks
    // are those of the file's row in the table.
    EXPECT_EQ(imported.live()[0].body, "A checklist\n"
                                       "- [ ] Open task\n"
                                       "- [x] Done task\n"
                                       "A numbered checklist\n"
                                       "- [ ] Open task\n"
                                       "- [x] Done task\n"
                                       "A checkbox on a bulleted item\n"
                                       "- [ ] Open task\n"
                                       "- [x] Done task\n"
                                       "A checkbox on a numbered item\n"
                                       "- [ ] Open task\n"
                                       "- [x] Done task\n"
                                       "An ordinary numbered list\n"
                                       "1. One\n"
                                       "2. Two");
}

TEST_F(RealExports, EvernoteTaskBlocksAreTheNotesTasksNotItsTitleOrDates)
{
    const fs::path file = root / "enex/notesnook-importer/test-tasks.enex";
    Imported imported(file);
    ASSERT_TRUE(imported.report) << imported.report.error().message();
    ASSERT_EQ(imported.live().size(), 1u);
    // A copy, since live() returns a temporary list; it also serves below as the model for the
    // note stored under the older key.
    const records::Note note = imported.live()[0];
    EXPECT_EQ(note.title, "Testnote-Title");
    EXPECT_EQ(note.created, testing::utc_ms(2023, 7, 20, 6, 30, 44));
    EXPECT_EQ(note.modified, testing::utc_ms(2023, 7, 20, 6, 31, 19));
    // The last part of the key is the note's created time, 2023-07-20 06:30:44, the same moment as
    // the one checked in note.created.
    EXPECT_EQ(note.source, "enex:test-tasks.enex:0:20230720T063044Z");
    // The tasks stand where Evernote's placeholder for them stood, instead of its notice.
    EXPECT_EQ(note.body, "Some text\n- [ ] Task 1\n- [ ] Task 2");

    // A note imported by an earlier version, under the key that held every created text of the
    // note and with the file's own times: importing the file again finds it and gives it the text
    // this version reads.
    TempDir data;
    // A second store, filled by hand and not by an import, so that it can hold the older key,
    // title and body.
    auto db = store::Store::open(data.path());
    ASSERT_TRUE(db) << db.error().message();
    records::Note earlier = note;
    // An id different from the one the import above gave, so that the check further down can tell
    // a kept note from a replaced one.
    earlier.id = "5b0f8f1e-4c55-4c1d-9d55-2b6a1c1f0a01";
    // The note's title with the titles of its two tasks run onto it, as the key below has their
    // created times run onto the note's own.
    earlier.title = "Testnote-TitleTask 1Task 2";
    earlier.body = "Some text\nInhalt nicht unterstützt";
    // Three stamps in a row: 06:30:44 is the note's, the same one the new key ends with, and
    // 06:31:07 and 06:31:12 follow it. An importer that compared whole keys only would take the
    // note for a new one.
    earlier.source = "enex:test-tasks.enex:0:20230720T063044Z20230720T063107Z20230720T063112Z";
    ASSERT_TRUE(db->put_note(earlier));
    auto report = import_path(*db, file);
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(report->created, 0u);
    // One update and no creation: the note was found under its older key and rewritten in place.
    EXPECT_EQ(report->updated, 1u);
    const auto all = db->live_notes();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 1u);
    // The id already in the store stays, while title and source key become those of a first
    // import.
    EXPECT_EQ((*all)[0].id, earlier.id);
    EXPECT_EQ((*all)[0].title, "Testnote-Title");
    EXPECT_EQ((*all)[0].source, note.source);
    // With the key now in its new form, a further import has nothing left to change; an update at
    // each run would show here.
    report = import_path(*db, file);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->created + report->updated, 0u);
}

TEST_F(RealExports, TitlesAreTrimmedAndLineEndsAreLineFeeds)
{
    Imported evernote(root / "enex/obsidian-importer/test-internotebook_links_B.enex");
    ASSERT_TRUE(evernote.report);
    // titled() compares exactly, so finding the notes by these titles is itself the check that no
    // space was left around them.
    EXPECT_TRUE(evernote.titled("Table of Contents"));
    EXPECT_TRUE(evernote.titled("Note in Notebook B"));

    Imported standard_notes(
        root / "standardnotes/notesnook-importer/Standard Notes Backup and Import File-custom.zip");
    ASSERT_TRUE(standard_notes.report);
    EXPECT_TRUE(standard_notes.titled("Nivovo-česneková pomazánka"));

    Imported simplenote(root / "simplenote/notesnook-importer/notes_1.zip");
    ASSERT_TRUE(simplenote.report);
    const auto welcome = simplenote.titled("Welcome to Simplenote");
    ASSERT_TRUE(welcome);
    // The blank lines are part of the text looked for: a carriage return left at any of these line
    // ends would keep it from being found.
    EXPECT_NE(welcome->body.find("with you at all times.\n\nMarkdown\n\nUse markdown"), std::string::npos)
        << welcome->body;
}

TEST_F(RealExports, AMarkdownFileThatOpensWithARuleKeepsItsText)
{
    // Three dashes on the first line can open a front matter or be a rule. In this file they are a
    // rule, so the body has to begin with them, and the title comes from the file's name, test2.
    Imported rule(root / "markdown/notesnook-importer/test2.md");
    ASSERT_TRUE(rule.report);
    const auto demo = rule.titled("test2");
    ASSERT_TRUE(demo);
    EXPECT_TRUE(demo->body.starts_with(
        "---\n__Advertisement :)__\n\n- __[pica](https://nodeca.github.io/pica/demo/)__"))
        << demo->body.substr(0, 200);

    // A real front matter gives the title, the times and the pin, and stays out of the body.
    Imported front(root / "markdown/notesnook-importer/md-with-frontmatter.md");
    ASSERT_TRUE(front.report);
    const auto morning = front.titled("A beautiful morning");
    ASSERT_TRUE(morning);
    // The last argument is milliseconds: the expected time is 09:00:00.001, so a reading rounded
    // to whole seconds fails.
    EXPECT_EQ(morning->created, testing::utc_ms(2013, 6, 6, 9, 0, 0, 1));
    EXPECT_EQ(morning->modified, testing::utc_ms(2014, 5, 16, 10, 30, 0, 1));
    EXPECT_TRUE(morning->pinned);
    // Both ends of the body are checked: the first heading directly at the start, with nothing of
    // the front matter before it, and the line of tags as the last thing.
    EXPECT_TRUE(morning->body.starts_with("# An h1 header")) << morning->body.substr(0, 80);
    EXPECT_TRUE(morning->body.ends_with("#wonderful #journal")) << morning->body;

    Imported listed(root / "markdown/obsidian-importer/frontmatter.md");
    ASSERT_TRUE(listed.report);
    const auto reading = listed.titled("Reading list");
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->created, testing::utc_ms(2026, 1, 14));
    // Created is checked exactly, from a day alone, but modified only by its order: it may not lie
    // before the creation.
    EXPECT_GE(reading->modified, reading->created);
    EXPECT_TRUE(reading->body.starts_with("Started *Piranesi* last night.")) << reading->body;
}

TEST_F(RealExports, ASimplenoteExportImportsItsNotesOnceAndLeavesItsTrashOut)
{
    Imported imported(root / "simplenote/notesnook-importer/simplenote.zip");
    ASSERT_TRUE(imported.report) << imported.report.error().message();
    std::vector<std::string> titles;
    for (const auto& note : imported.live())
        titles.push_back(note.title);
    // Sorted so that the check does not depend on the order in which the store lists its notes.
    std::ranges::sort(titles);
    EXPECT_EQ(titles, (std::vector<std::string>{"KEYWORDS LIST OF MINT PLAYER", "List of Pages"}));
    // A note left out on purpose counts as skipped, apart from the two created.
    EXPECT_EQ(imported.report->skipped, 1u); // the trashed note
    const auto pinned = imported.titled("KEYWORDS LIST OF MINT PLAYER");
    ASSERT_TRUE(pinned);
    EXPECT_TRUE(pinned->pinned);
}

TEST_F(RealExports, StandardNotesTimesOfUnsyncedNotesAndHtmlNotes)
{
    Imported imported(
        root /
        "standardnotes/notesnook-importer/Standard Notes Backup - Fri Jan 14 2022 10_31_29 GMT+0500.zip");
    ASSERT_TRUE(imported.report) << imported.report.error().message();
    // Title and expected modified time, down to the millisecond: "Note 57" was last changed on
    // 2022-01-13 at 08:44:54.868 UTC.
    const std::pair<const char*, int64_t> unsynced[] = {
        {"Note 57", testing::utc_ms(2022, 1, 13, 8, 44, 54, 868)},
        {"Note 58", testing::utc_ms(2022, 1, 13, 8, 48, 49, 964)},
        {"Note 59", testing::utc_ms(2022, 1, 13, 8, 49, 2, 598)},
        {"Note 60", testing::utc_ms(2022, 1, 14, 5, 27, 2, 466)},
    };
    for (const auto& [title, modified] : unsynced) {
        const auto note = imported.titled(title);
        ASSERT_TRUE(note) << title;
        EXPECT_EQ(note->modified, modified) << title;
        // Whatever creation time the file gives for these notes, the one stored may not be later
        // than the change.
        EXPECT_GE(note->modified, note->created) << title;
    }
    // Notes whose text has to arrive without markup: not one "<" may be left anywhere in the body.
    for (const char* title : {"Brainstorm with Android", "Good-humored inflexibility", "Project Notes"}) {
        const auto note = imported.titled(title);
        ASSERT_TRUE(note) << title;
        EXPECT_EQ(note->body.find('<'), std::string::npos) << note->body.substr(0, 200);
    }
    const auto brainstorm = imported.titled("Brainstorm with Android");
    ASSERT_TRUE(brainstorm);
    EXPECT_TRUE(brainstorm->body.starts_with("To allows users to brainstorm with Android"))
        << brainstorm->body;
    const auto device = imported.titled("Project Notes");
    ASSERT_TRUE(device);
    // The heading at the start has to survive as a Markdown heading, so that the markup is turned
    // into text and not merely cut out.
    EXPECT_TRUE(device->body.starts_with("### The Device Ready")) << device->body.substr(0, 80);
}

TEST_F(RealExports, KeepNotesWithoutCreationTimeAreCreatedWhenFirstEdited)
{
    Imported takeout(root / "keep/notesnook-importer/takeout.zip");
    ASSERT_TRUE(takeout.report) << takeout.report.error().message();
    ASSERT_EQ(takeout.live().size(), 5u);
    // With no creation time to read, the time of the edit stands for both, so the two are equal in
    // all five notes of this archive.
    for (const auto& note : takeout.live())
        EXPECT_EQ(note.created, note.modified) << note.title << note.body;
    const auto notes = takeout.live();
    // Looked up by its body through the projection. The list is held in notes because the iterator
    // points into it and would not outlive a temporary.
    const auto hello = std::ranges::find(notes, std::string("hello world"), &records::Note::body);
    ASSERT_NE(hello, notes.end());
    // Milliseconds since 1970: 1629964207042 is 2021-08-26 07:50:07.042 UTC.
    EXPECT_EQ(hello->created, 1'629'964'207'042);

    Imported one(root / "keep/standardnotes-app/note-1.json");
    ASSERT_TRUE(one.report);
    const auto testing_note = one.titled("Testing 1");
    ASSERT_TRUE(testing_note);
    EXPECT_EQ(testing_note->created, 1'618'528'050'144);
    EXPECT_EQ(testing_note->modified, 1'618'528'050'144);
}

// Copies of real files into a folder of the test's own, so that the folder's listing order can be
// chosen by what is there when.
TEST_F(RealExports, TheNotesOfAnArchiveInAFolderKeepTheFoldersTheyHaveInIt)
{
    // A multimap, so that a note imported twice shows as a second entry under its title instead of
    // disappearing behind the first.
    const auto folders_by_title = [](const Imported& imported) {
        std::multimap<std::string, std::string> out;
        for (const auto& note : imported.live())
            out.emplace(note.title, note.folder);
        return out;
    };
    // Four notes from three files: "test" from test.md, "test3" from its archive and the other two
    // from with-resources.zip. The folder is the one inside the archive, "temp", without the
    // archive's name before it.
    const std::multimap<std::string, std::string> expected = {
        {"test", ""}, {"test3", ""}, {"temp", "temp"}, {"temp2", "temp"}};
    const fs::path md = root / "markdown/notesnook-importer";

    // The archives alone first, the plain file after them, then all again.
    TempDir input;
    fs::copy(md / "test3.zip", input / "test3.zip");
    fs::copy(md / "with-resources.zip", input / "with-resources.zip");
    Imported archives_first(input.path());
    ASSERT_TRUE(archives_first.report) << archives_first.report.error().message();
    fs::copy(md / "test.md", input / "test.md");
    // The second import sees the archives again together with the new plain file; the comparison
    // after it shows that their notes neither moved to another folder nor were added a second
    // time.
    ASSERT_TRUE(import_path(*archives_first.db, input.path()));
    EXPECT_EQ(folders_by_title(archives_first), expected);

    // The plain file first: its folder is known when the archives come.
    TempDir other;
    fs::copy(md / "test.md", other / "test.md");
    Imported plain_first(other.path());
    ASSERT_TRUE(plain_first.report) << plain_first.report.error().message();
    fs::copy(md / "test3.zip", other / "test3.zip");
    fs::copy(md / "with-resources.zip", other / "with-resources.zip");
    auto again = import_path(*plain_first.db, other.path());
    ASSERT_TRUE(again) << again.error().message();
    // One note from test3.zip and two from with-resources.zip; test.md was there before and is not
    // created again.
    EXPECT_EQ(again->created, 3u);
    EXPECT_EQ(folders_by_title(plain_first), expected);

    // A file of the folder at the same path as an entry of an archive is a note of its own.
    testing::write_file(other / "temp/temp.md", "mine");
    again = import_path(*plain_first.db, other.path());
    ASSERT_TRUE(again) << again.error().message();
    // The file shares title, folder and path with the archive's entry, so only their different
    // origin keeps the two apart. Taking them for one note would give an update here and put
    // "mine" over the archive's text.
    EXPECT_EQ(again->created, 1u);
    EXPECT_EQ(folders_by_title(plain_first).count("temp"), 2u);
}

} // namespace
} // namespace tesmora::import
