/*
 * Runs import_path on folders, single files and zip archives laid out in one temporary folder,
 * with the store kept in another. The tests then read the report and look the notes up in the
 * store, by title or by source key. Several import the same input twice, since a second run must
 * find its notes by key and change nothing. Failures come in two strengths, which the later tests
 * tell apart: an error result for the whole import, or a line in the report while the other files
 * go on.
 */
#include "import/export_archive.h"
#include "import/import_path.h"
#include "import/markdown_file.h"
#include "import/markdown_key.h"
#include "records/note_limits.h"
#include "store/store.h"

#include "import_test_support.h"

#include <set>

namespace tesmora::import {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

class ImportPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto opened = store::Store::open(data.path());
        ASSERT_TRUE(opened) << opened.error().message();
        db.emplace(std::move(*opened));
    }

    // Sorted so that expectations do not depend on the order in which the store returns notes. The
    // comparison is by bytes, so capitals come before small letters: "Title" precedes "beside".
    std::vector<std::string> titles()
    {
        std::vector<std::string> out;
        const auto notes = db->live_notes();
        for (const auto& n : *notes)
            out.push_back(n.title);
        std::sort(out.begin(), out.end());
        return out;
    }

    // Keeps the relative path under the input folder and returns the copy, which a test may then
    // edit without touching the fixture. Works for a folder or a single file.
    fs::path copy_fixture(const std::string& relative)
    {
        const fs::path to = input / relative;
        fs::create_directories(to.parent_path());
        fs::copy(testing::fixture(relative), to, fs::copy_options::recursive);
        return to;
    }

    // The key of the note of a Markdown file of the imported folder.
    std::string md_key(const fs::path& folder, const std::string& name) const
    {
        // The folder part is looked up in the store under the canonical path, so this is meant for
        // use after the folder has been imported. Before that, an unknown place falls back to an
        // empty folder part and gives a different key.
        return markdown_key(markdown_folder_of_place(*db, fs::weakly_canonical(folder).string()).value_or(""),
                            name);
    }

    // Two folders, so that the store's own files are never among those being imported. Both are
    // declared before the store and so outlive it.
    TempDir data, input;
    std::optional<store::Store> db;
};

TEST_F(ImportPath, MarkdownFolderThenAgainThenAfterAnEdit)
{
    const fs::path folder = copy_fixture("markdown");
    auto r = import_path(*db, folder);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->sources, std::vector<std::string>{"Markdown"});
    EXPECT_EQ(r->created, 5u);
    EXPECT_TRUE(r->errors.empty());
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"Meeting notes", "Plan", "Project Plan", "Tag list", "notes"}));
    const auto plan = *db->note_by_source(md_key(folder, "Work/Projects/Plan.md"));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->folder, "Work/Projects");
    EXPECT_EQ(plan->body, "# Plan\n\nStep one #todo");

    // Nothing on disk has changed, so the five files are recognised by key and skipped.
    r = import_path(*db, folder);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->created + r->updated, 0u);
    EXPECT_EQ(r->skipped, 5u);

    write_file(folder / "Work/Projects/Plan.md", "# Plan\n\nStep two");
    r = import_path(*db, folder);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->updated, 1u);
    EXPECT_EQ(r->skipped, 4u);
    // The edited file updates its note in place: the id is the one read before the edit, and there
    // are still five notes.
    EXPECT_EQ((*db->note_by_source(md_key(folder, "Work/Projects/Plan.md")))->id, plan->id);
    EXPECT_EQ(db->live_notes()->size(), 5u);
}

TEST_F(ImportPath, NotesKeyedByTheNameAloneAreTakenOverOnlyWhenTheyAreWhatTheFileGives)
{
    const fs::path folder = input / "notes";
    write_file(folder / "same.md", "alpha");
    write_file(folder / "edited.md", "beta, edited since");
    // As stored by an earlier version, whose key was the name inside the imported folder.
    auto earlier = [&](const std::string& name, const std::string& bytes) {
        records::Note note =
            markdown_note(ImportFile{.mtime = 1, .name = name, .bytes = bytes, .location = {}});
        note.source = "md:" + name;
        EXPECT_TRUE(db->put_note(note));
        return note;
    };
    const records::Note same = earlier("same.md", "alpha");
    const records::Note edited = earlier("edited.md", "beta");

    auto r = import_path(*db, folder);
    ASSERT_TRUE(r) << r.error().message();
    // "edited.md" gets a new note. Taking over "same.md" changes its key but not its content, and
    // counts as a skip.
    EXPECT_EQ(r->created, 1u);
    EXPECT_EQ(r->skipped, 1u);
    // The unchanged note now carries the whole location; the other file, which may never have
    // been the one behind the old note, has a note of its own and the old one is left as it was.
    const auto taken = *db->note_by_source(md_key(folder, "same.md"));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->id, same.id);
    EXPECT_EQ(taken->modified, same.modified);
    // The old key is gone because the note was rekeyed, not copied.
    EXPECT_FALSE(*db->note_by_source("md:same.md"));
    EXPECT_EQ(**db->note_by_source("md:edited.md"), edited);
    const auto own = *db->note_by_source(md_key(folder, "edited.md"));
    ASSERT_TRUE(own);
    EXPECT_NE(own->id, edited.id);
    EXPECT_EQ(own->body, "beta, edited since");

    r = import_path(*db, folder);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->skipped, 2u);
    // The note taken over, the old "edited.md" note and the new one beside it.
    EXPECT_EQ(db->live_notes()->size(), 3u);
}

TEST_F(ImportPath, ZipOfEachFormat)
{
    struct ZipCase
    {
        std::string folder;
        std::vector<std::string> sources;
        uint64_t created, skipped;
    };
    // The skipped column counts notes found in the export but not stored, such as the trashed
    // ones.
    const ZipCase cases[] = {
        {"markdown", {"Markdown"}, 5, 0},     {"keep", {"Google Keep"}, 2, 1},
        {"simplenote", {"Simplenote"}, 2, 2}, {"standard-notes", {"Standard Notes"}, 2, 1},
        {"evernote", {"Evernote"}, 2, 0},
    };
    for (const auto& c : cases) {
        // A new store for each format keeps its counts apart from those of the previous case.
        TempDir fresh;
        auto store = store::Store::open(fresh.path());
        ASSERT_TRUE(store);
        // The capital extension also checks that an archive is recognised whatever the case of its
        // suffix.
        const fs::path archive = input / (c.folder + ".ZIP");
        testing::make_zip(archive, testing::folder_entries(testing::fixture(c.folder)));
        auto r = import_path(*store, archive);
        ASSERT_TRUE(r) << c.folder << ": " << r.error().message();
        EXPECT_EQ(r->sources, c.sources) << c.folder;
        EXPECT_EQ(r->created, c.created) << c.folder;
        EXPECT_EQ(r->skipped, c.skipped) << c.folder;
        EXPECT_TRUE(r->errors.empty()) << c.folder;
        // The keys of notes from an archive must be stable too, or a second import would create
        // duplicates.
        r = import_path(*store, archive);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->created + r->updated, 0u) << c.folder << " imported twice";
    }
}

TEST_F(ImportPath, AnArchiveHoldingArchivesImportsTheirNotes)
{
    // As a Notion export: one archive holding another that holds the pages.
    const fs::path inner = input / "pages.zip";
    testing::make_zip(inner, testing::folder_entries(testing::fixture("markdown")));
    const fs::path outer = input / "Export-1a2b.zip";
    testing::make_zip(outer,
                      {{"Export-1a2b-Part-1.zip", testing::read_file(inner)},
                       {"Recettes.enex", testing::read_file(testing::fixture("evernote/Recettes.enex"))}});
    auto r = import_path(*db, outer);
    ASSERT_TRUE(r) << r.error().message();
    // The sources appear in the order of the archive's entries, the nested archive first.
    EXPECT_EQ(r->sources, (std::vector<std::string>{"Markdown", "Evernote"}));
    // Five Markdown notes from the inner archive plus two from the Evernote file.
    EXPECT_EQ(r->created, 7u);
    EXPECT_TRUE(r->errors.empty()) << ::testing::PrintToString(r->errors);
    std::set<std::string> folders;
    const auto notes = db->live_notes();
    ASSERT_TRUE(notes);
    for (const auto& note : *notes)
        folders.insert(note.folder);
    EXPECT_EQ(folders, (std::set<std::string>{"", "Archive", "Work/Projects", "Recettes"}));
    r = import_path(*db, outer);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->created + r->updated, 0u);
    EXPECT_EQ(r->skipped, 7u);
}

TEST_F(ImportPath, ASimplenoteExportLeavesTheTextCopiesOfItsNotesOut)
{
    // As the app writes it: the notes document in "source", one text file per note beside it, the
    // trashed notes' in "trash".
    const std::string document = testing::read_file(testing::fixture("simplenote/notes.json"));
    const fs::path archive = input / "notes.zip";
    // The first three text files repeat notes of the document, trashed ones included, and must
    // yield nothing. The last two sit outside the export's own folders, one in a sibling folder
    // and one above, and are imported as ordinary text.
    testing::make_zip(archive, {{"export/source/notes.json", document},
                                {"export/Title.txt", "Title\n\n  Body text"},
                                {"export/Single line.txt", "  Single line  "},
                                {"export/trash/x.txt", "x"},
                                {"export/elsewhere/own.txt", "my own text"},
                                {"beside.txt", "beside"}});
    auto r = import_path(*db, archive);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Single line", "Title", "beside", "own"}));
    EXPECT_EQ(r->skipped, 2u); // the trashed notes of the document

    // A notes document elsewhere than in "source" has no copies beside it.
    write_file(input / "folder/notes.json", document);
    write_file(input / "folder/mine.txt", "mine");
    r = import_path(*db, input / "folder");
    ASSERT_TRUE(r) << r.error().message();
    // Only "mine" is new. The four skips are the two live notes already stored from the archive
    // and the two trashed ones.
    EXPECT_EQ(r->created, 1u);
    EXPECT_EQ(r->skipped, 4u);
}

TEST_F(ImportPath, KeepLabelListIsNoNote)
{
    const auto r = import_path(*db, copy_fixture("keep"));
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Courses", "Idée"}));
    // Elsewhere a file named Labels.txt is text like any other.
    TempDir other;
    write_file(other / "Labels.txt", "Maison\n");
    ASSERT_TRUE(import_path(*db, other.path()));
    EXPECT_TRUE((*db->note_by_source(md_key(other.path(), "Labels.txt"))).has_value());
}

TEST_F(ImportPath, StandardNotesBackupLeavesItsItemsFolderOut)
{
    const fs::path folder = copy_fixture("standard-notes");
    // With a backup at the root, the "Items" folder is left out, and so is the one nested under
    // "sub". Otherwise "Plan Q3" would appear twice and "x" would be a third title.
    write_file(folder / "Items/Note/Plan Q3.txt", "Budget");
    write_file(folder / "sub/Items/x.md", "x");
    auto r = import_path(*db, folder);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->sources, std::vector<std::string>{"Standard Notes"});
    EXPECT_EQ(titles(), (std::vector<std::string>{"Plan Q3", "Voyage"}));

    // Without a backup beside it, "Items" is a folder name like any other.
    TempDir plain;
    write_file(plain / "Items/a.md", "a");
    r = import_path(*db, plain.path());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->created, 1u);
}

TEST_F(ImportPath, OneFailingFileIsAnErrorLineAndTheOthersFollow)
{
    write_file(input / "good.md", "good");
    write_file(input / "broken.json", "{\"activeNotes\": [");
    // The first note is complete before the text breaks off. It is stored, although the file ends
    // as an error line; the unfinished second note is not.
    write_file(input / "cut.enex", "<en-export><note><title>kept</title></note><note><title>lost");
    // Valid JSON of no known format gives neither a note nor an error, which is why two errors are
    // expected from three odd files.
    write_file(input / "other.json", "{\"some\": \"settings\"}");
    const auto r = import_path(*db, input.path());
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(titles(), (std::vector<std::string>{"good", "kept"}));
    ASSERT_EQ(r->errors.size(), 2u);
    // Sorted because the order in which a folder's files are visited is not fixed.
    std::vector<std::string> errors = r->errors;
    std::sort(errors.begin(), errors.end());
    EXPECT_TRUE(errors[0].starts_with("broken.json: ")) << errors[0];
    EXPECT_TRUE(errors[1].starts_with("cut.enex: XML")) << errors[1];
}

TEST_F(ImportPath, TextFilesThatHappenToBeJson)
{
    // These three parse as JSON but hold no known export, so they remain text notes.
    write_file(input / "answer.txt", "42");
    write_file(input / "quote.txt", "\"hello\"");
    write_file(input / "list.txt", "[1, 2]");
    // The name says text but the content is a Simplenote document, so its two live notes are
    // imported in place of one note named "notes".
    write_file(input / "notes.txt", testing::read_file(testing::fixture("simplenote/notes.json")));
    const auto r = import_path(*db, input.path());
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Single line", "Title", "answer", "list", "quote"}));
    const auto answer = *db->note_by_source(md_key(input.path(), "answer.txt"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "42");
}

TEST_F(ImportPath, NothingImportable)
{
    // An unsupported extension, a hidden file and a Markdown file inside a hidden folder: none of
    // them counts as importable.
    write_file(input / "picture.png", "x");
    write_file(input / ".hidden.md", "x");
    write_file(input / ".git/HEAD.md", "x");
    // The trailing slash shows that the message repeats the path as it was given, not a normalised
    // form.
    const std::string typed = input.path().string() + "/";
    const auto r = import_path(*db, typed);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "nothing importable in " + typed);

    EXPECT_FALSE(import_path(*db, input / "missing"));
    EXPECT_FALSE(import_path(*db, input / "nope.zip"));
}

TEST_F(ImportPath, OwnExportOnlyAtTheRootOfTheArchiveAndWithExactNames)
{
    auto source = store::Store::open(input / "source-data");
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->put_note(records::Note::create("exported", "body", "")));
    ASSERT_TRUE(write_export(*source, input / "export.zip"));
    const auto own = import_path(*db, input / "export.zip");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->sources, std::vector<std::string>{"Tesmora"});
    EXPECT_EQ(titles(), std::vector<std::string>{"exported"});

    // Nested in a folder of the archive, or with another letter case, it is ordinary JSON.
    TempDir other_data;
    auto other = store::Store::open(other_data.path());
    ASSERT_TRUE(other);
    // An export without notes. If it were accepted as one, the source would read "Tesmora";
    // instead the Markdown file beside it is the one source reported.
    const std::string text = "{\"tesmora_export\":1,\"notes\":[],\"images\":[]}";
    testing::make_zip(input / "nested.zip", {{"backup/tesmora-export.json", text}, {"a.md", "a"}});
    testing::make_zip(input / "case.zip", {{"Tesmora-Export.json", text}, {"b.md", "b"}});
    for (const char* name : {"nested.zip", "case.zip"}) {
        const auto r = import_path(*other, input / name);
        ASSERT_TRUE(r) << name;
        EXPECT_EQ(r->sources, std::vector<std::string>{"Markdown"}) << name;
        EXPECT_EQ(r->created, 1u) << name;
    }
}

TEST_F(ImportPath, SizeLimitsApplyToTheWholeImport)
{
    write_file(input / "a.md", std::string(3000, 'a'));
    // 3000 bytes pass the limit of one file while staying well under the total. The whole import
    // fails and nothing is stored.
    const auto r = import_path(*db, input.path(), ReadLimits{.file_bytes = 1000, .total_bytes = 10000});
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message().find("file too large"), std::string::npos);
    EXPECT_TRUE(db->live_notes()->empty());
}

TEST_F(ImportPath, AnEvernoteExportReadAsAStreamKeepsWithinTheBudget)
{
    // Past the limit of one file, an export is refused with the budget's error: beside other files
    // (the whole import stops, as for any file read whole) or as an archive's entry (one line).
    std::string notes;
    for (int i = 0; i < 400; ++i)
        notes += "<note><title>n" + std::to_string(i) + "</title><content>" + std::string(40, 'x') +
                 "</content></note>";
    const std::string enex = "<en-export>" + notes + "</en-export>";
    // Guards the setup: the text must be well over the 10000 bytes allowed for one file, while the
    // total of 1 << 20 leaves ample room, so the file limit is the one that is hit.
    ASSERT_GT(enex.size(), 20000u);
    const ReadLimits limits{.file_bytes = 10000, .total_bytes = 1 << 20};

    write_file(input / "folder/big.enex", enex);
    const auto folder = import_path(*db, input / "folder", limits);
    ASSERT_FALSE(folder);
    EXPECT_NE(folder.error().message().find("file too large"), std::string::npos) << folder.error().message();

    testing::make_zip(input / "archive.zip", {{"big.enex", enex}, {"small.md", "small"}});
    const auto archive = import_path(*db, input / "archive.zip", limits);
    ASSERT_TRUE(archive) << archive.error().message();
    ASSERT_EQ(archive->errors.size(), 1u);
    EXPECT_TRUE(archive->errors[0].starts_with("big.enex: ")) << archive->errors[0];
    EXPECT_NE(archive->errors[0].find("file too large"), std::string::npos) << archive->errors[0];
    // No note of the refused export was stored, from the folder or from the archive, although its
    // first notes lie well within the limit.
    EXPECT_EQ(titles(), std::vector<std::string>{"small"});

    // Within the limits, the same export is read whole.
    const auto within = import_path(*db, input / "archive.zip");
    ASSERT_TRUE(within) << within.error().message();
    EXPECT_EQ(within->created, 400u);
    EXPECT_TRUE(within->errors.empty());
}

TEST_F(ImportPath, ANoteLargerThanANoteMayBeIsOneLineAndTheNotesAfterItFollow)
{
    // One byte over the limit in the text alone, so the refusal does not depend on what else is
    // counted.
    const std::string large(records::max_note_bytes + 1, 'x');
    write_file(input / "notes.enex",
               "<en-export><note><title>avant</title></note><note><title>Énorme</title>"
               "<content><![CDATA[<div>" +
                   large + "</div>]]></content></note><note><title>après</title></note></en-export>");
    const auto r = import_path(*db, input / "notes.enex");
    ASSERT_TRUE(r) << r.error().message();
    // The notes before and after have a title and no content, which is enough to be imported.
    EXPECT_EQ(r->created, 2u);
    ASSERT_EQ(r->errors.size(), 1u);
    EXPECT_TRUE(r->errors[0].starts_with("notes.enex: Énorme: note trop grande")) << r->errors[0];
    EXPECT_EQ(titles(), (std::vector<std::string>{"après", "avant"}));
}

} // namespace
} // namespace tesmora::import
