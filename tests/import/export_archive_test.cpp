/*
 * Fills stores with notes and images, writes them out as an archive, reads them back, and checks
 * both the bytes written and what the receiving store then holds. Tests either pass the result of
 * write_export from store a to import_path, or build a JSON document by hand and give it to
 * read_export or pack it for import_path. Archives are inspected through libzip directly, so those
 * checks do not lean on the importer. One test uses SQLite's statement trace to change the store
 * in the middle of an export. The fixture is built anew for each test, so no records pass from one
 * test to another.
 */
#include "../support/raw_connection.h"
#include "image/picture.h"
#include "import/export_archive.h"
#include "import/import_path.h"
#include "records/records_json.h"
#include "records/uuid.h"
#include "store/store.h"
#include "sync/note_merge.h"

#include "import_test_support.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <sqlite3.h>
#include <zip.h>

#include <map>

namespace tesmora::import {
namespace {

namespace fs = std::filesystem;
using records::ImageInfo;
using records::Note;
using testing::TempDir;

// One archive member as libzip reports it. The mode is the Unix file mode taken from the external
// attributes, and the time is what libzip makes of the stored date in the local time zone.
struct Entry
{
    std::string name;
    std::string bytes;
    uint16_t method;
    time_t mtime;
    uint32_t mode;
};

// Keeps the archive's own order, which tests rely on when they index the result. If the archive
// does not open, the failure is recorded and the list is empty, so callers assert the size before
// touching an element.
std::vector<Entry> read_zip(const fs::path& path)
{
    std::vector<Entry> entries;
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
    // An ASSERT macro returns without a value and would not compile in a function that returns a
    // vector, hence the EXPECT followed by an explicit return.
    EXPECT_NE(z, nullptr);
    if (z == nullptr) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        // st.size is the uncompressed size, so the single read below is asked for the whole
        // member.
        std::string bytes(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, bytes.data(), bytes.size());
        zip_fclose(f);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(z, static_cast<zip_uint64_t>(i), 0, &system, &attributes);
        // The upper 16 bits of the attributes hold the Unix mode: 0x81A40000 shifted right by 16
        // gives 0x81A4, which is 0100644. The name is copied into a std::string here because
        // libzip's pointer does not outlive the archive handle.
        entries.push_back({st.name, bytes, st.comp_method, st.mtime, attributes >> 16});
    }
    // Closes the handle without writing anything back, which fits an archive that was only read.
    zip_discard(z);
    return entries;
}

// Another connection moves a note between the list and the trash before each statement that the
// watched connection runs after its first one: a reading made of statements in several snapshots
// then sees a moved note in both places, or in neither.
class MovesBetweenStatements
{
public:
    // The other store must use its own connection to the same database as the watched one, and ids
    // must not be empty, since the callback takes a remainder by its size.
    MovesBetweenStatements(sqlite3* watched, store::Store& other, std::vector<std::string> ids)
        : watched_(watched), other_(other), ids_(std::move(ids))
    {
        // SQLite keeps the raw address of this object as the callback's context, so the object has
        // to stay where it is until the trace is removed.
        sqlite3_trace_v2(watched_, SQLITE_TRACE_STMT, &MovesBetweenStatements::on_statement, this);
    }
    // A copy would not be the registered context, yet its destructor would still switch off the
    // trace on the shared connection.
    MovesBetweenStatements(const MovesBetweenStatements&) = delete;
    MovesBetweenStatements& operator=(const MovesBetweenStatements&) = delete;
    // An empty mask with a null callback removes the trace. This must happen while the watched
    // connection is still open, so the object belongs in a scope inside the store's lifetime.
    ~MovesBetweenStatements() { sqlite3_trace_v2(watched_, 0, nullptr, nullptr); }

    // Counts attempts, including those that did not succeed, so it means something only together
    // with failed().
    std::size_t moves() const { return moves_; }
    bool failed() const { return failed_; }

private:
    // Runs synchronously inside the watched connection, as a statement is about to start. It goes
    // through the other store alone, and its outcome is kept in members because the export under
    // test has no way to report it.
    static int on_statement(unsigned, void* context, void*, void*)
    {
        auto& self = *static_cast<MovesBetweenStatements*>(context);
        // The first statement passes untouched and only raises the counter. Three traced
        // statements thus give two moves, of ids[0] and then ids[1].
        if (self.statements_++ == 0) return 0;
        // The watched connection holds at most a read snapshot: in the log's mode a write on
        // another connection goes through at once.
        const std::string& id = self.ids_[self.moves_ % self.ids_.size()];
        // The current state is read each time rather than remembered, so when the turn comes back
        // to an id, after four moves with four ids, the note goes back to where it was.
        auto note = self.other_.get_note(id);
        // A failed read and a note that is not found both count as a failed move, just like a
        // refused trash or restore.
        const bool moved =
            note && *note && ((*note)->deleted ? self.other_.restore_note(id) : self.other_.trash_note(id));
        // Once set, the flag stays set: a later successful move must not hide an earlier failure.
        self.failed_ = self.failed_ || !moved;
        ++self.moves_;
        return 0;
    }

    sqlite3* watched_;
    store::Store& other_;
    std::vector<std::string> ids_;
    std::size_t statements_ = 0;
    std::size_t moves_ = 0;
    bool failed_ = false;
};

class ExportArchive : public ::testing::Test
{
protected:
    // Static, so that it can serve the member initialisers below and open further stores. Called
    // twice on one folder, it gives two stores over the same database.
    static store::Store open_store(const fs::path& dir)
    {
        auto opened = store::Store::open(dir);
        EXPECT_TRUE(opened) << opened.error().message();
        return std::move(*opened);
    }

    // Sets fixed times instead of the clock's, so a test can decide which copy is newer: a
    // modified time of 5000 gives a created time of 4900.
    Note note(const std::string& title, int64_t modified)
    {
        Note n = Note::create(title, "body of " + title, "Folder/" + title);
        n.created = modified - 100;
        n.modified = modified;
        return n;
    }

    // Declared before the stores because those open inside these folders. Members are destroyed in
    // reverse order, so the stores go first and the folders after them.
    TempDir a_dir, b_dir, out;
    store::Store a = open_store(a_dir.path());
    store::Store b = open_store(b_dir.path());
};

TEST_F(ExportArchive, EmptyStoreGivesOnlyTheDocument)
{
    const auto written = write_export(a, out / "e.zip");
    ASSERT_TRUE(written) << written.error().message();
    // The returned number counts notes, not archive entries: here it is zero although one entry is
    // written.
    EXPECT_EQ(*written, 0u);
    const auto entries = read_zip(out / "e.zip");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "tesmora-export.json");
    // Pins the exact text: two-space indentation, empty lists on one line, and no line break after
    // the last brace.
    EXPECT_EQ(entries[0].bytes, "{\n  \"tesmora_export\": 1,\n  \"notes\": [],\n  \"images\": []\n}");
    EXPECT_EQ(entries[0].method, ZIP_CM_DEFLATE);
    // A regular file, readable by all and writable by its owner.
    EXPECT_EQ(entries[0].mode, 0100644u);
    struct tm local
    {
    };
    // libzip turned the stored date into a time_t using the local zone, so converting back with
    // the local zone recovers the stored fields wherever the test runs.
    localtime_r(&entries[0].mtime, &local);
    // tm_year counts from 1900 and tm_mon from 0, so these values are midnight on 1 January 1980,
    // the earliest date that a zip entry's DOS time can express.
    EXPECT_EQ(local.tm_year, 80);
    EXPECT_EQ(local.tm_mon, 0);
    EXPECT_EQ(local.tm_mday, 1);
    EXPECT_EQ(local.tm_hour + local.tm_min + local.tm_sec, 0);
}

TEST_F(ExportArchive, NeverWritesOverTheStoresOwnFiles)
{
    const Note kept = note("gardée", 5000);
    ASSERT_TRUE(a.put_note(kept));
    // A hard link is the same file under an unrelated name outside the data folder. Comparing
    // paths cannot reveal it; the identity of the file has to be compared.
    fs::create_hard_link(a_dir / "tesmora.db", out / "other name.db");
    // The database, its log and shared memory under their names, under a roundabout name, and
    // under another name of the same file.
    for (const fs::path& target : {a_dir / "tesmora.db", a_dir / "tesmora.db-wal", a_dir / "tesmora.db-shm",
                                   a_dir / "images" / ".." / "tesmora.db", out / "other name.db"}) {
        SCOPED_TRACE(target.string());
        const auto written = write_export(a, target);
        ASSERT_FALSE(written);
        // Inside the data folder the path is refused as such; elsewhere, as another name of the
        // database.
        if (target == out / "other name.db") {
            EXPECT_EQ(written.error().message(),
                      "le chemin est un fichier de la base de notes / the path is one of the store's files");
        } else {
            EXPECT_TRUE(written.error().message().starts_with("refusé : ")) << written.error().message();
        }
    }
    // The store must still accept a write after the refusals, and a fresh opening must find both
    // notes. Damage to the database, its log or its shared memory could stay unnoticed if only the
    // refusals were checked.
    ASSERT_TRUE(a.put_note(note("après", 6000)));
    auto reopened = store::Store::open(a_dir.path());
    ASSERT_TRUE(reopened) << reopened.error().message();
    const auto notes = reopened->live_notes();
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->size(), 2u);
}

// Uses one note of each fate: plain, pinned, trashed and purged. The first three travel and come
// back in the same list they left, while the purged one must leave no trace in the other store.
TEST_F(ExportArchive, RoundTripIntoAnEmptyStoreThenNothingMoreOnASecondImport)
{
    const Note live = note("live", 5000);
    Note pinned = note("pinned", 6000);
    pinned.pinned = true;
    // Fields away from their defaults, so that losing them on the way can show when the lists are
    // compared.
    pinned.secrets.yes = {"0011223344556677"};
    pinned.source = "md:pinned.md";
    Note trashed = note("trashed", 4000);
    trashed.deleted = true;
    const Note doomed = note("doomed", 3000);
    for (const Note& n : {live, pinned, trashed, doomed})
        ASSERT_TRUE(a.put_note(n));
    ASSERT_TRUE(a.purge_note(doomed.id));

    const std::string red = testing::read_file(testing::fixture("red.png"));
    auto photo = a.add_image(live.id, red, image::picture_as_png);
    ASSERT_TRUE(photo) << photo.error().message();
    ASSERT_TRUE(a.set_image_words(photo->id, {"rouge", "carré"}));
    // A second image that goes to the trash before the export. Neither its record nor its picture
    // may appear in the archive, which is why two entries are expected below and not three.
    auto gone = a.add_image(live.id, testing::read_file(testing::fixture("blue.png")), image::picture_as_png);
    ASSERT_TRUE(gone);
    ASSERT_TRUE(a.trash_image(gone->id));

    const auto written = write_export(a, out / "export.zip");
    ASSERT_TRUE(written) << written.error().message();
    // The live, pinned and trashed notes. The purged one is not counted.
    EXPECT_EQ(*written, 3u);
    const auto entries = read_zip(out / "export.zip");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "images/" + photo->id + ".png");
    // The original picture goes into the archive byte for byte, without being encoded again.
    EXPECT_EQ(entries[0].bytes, testing::read_file(*a.original_image_path(photo->id)));
    EXPECT_EQ(entries[1].name, "tesmora-export.json");

    const auto report = import_path(b, out / "export.zip");
    ASSERT_TRUE(report) << report.error().message();
    EXPECT_EQ(report->sources, std::vector<std::string>{"Tesmora"});
    // Restored into an empty store, every note is a new one.
    EXPECT_EQ(report->created, 3u);
    EXPECT_EQ(report->updated, 0u);
    EXPECT_EQ(report->skipped, 0u);
    EXPECT_TRUE(report->errors.empty());

    // The lists are compared as a whole, so their order has to match too.
    EXPECT_EQ(*b.live_notes(), *a.live_notes());
    EXPECT_EQ(*b.trashed_notes(), *a.trashed_notes());
    EXPECT_FALSE(b.get_note(doomed.id)->has_value());
    EXPECT_EQ(*b.live_images(), *a.live_images());
    EXPECT_FALSE(b.get_image(gone->id)->has_value());
    EXPECT_EQ(testing::read_file(*b.original_image_path(photo->id)),
              testing::read_file(*a.original_image_path(photo->id)));
    // The archive carries a single picture for this image, equal to the original, so the file at
    // image_path has to be produced by the import itself.
    EXPECT_TRUE(fs::exists(*b.image_path(photo->id)));

    // Counts the notes and images listed from revision 0, as a baseline for the second import. The
    // limit of 1000 is far above the handful of records here, so neither list is cut short.
    const auto revisions = b.notes_since(0, 1000)->size() + b.images_since(0, 1000)->size();
    const auto again = import_path(b, out / "export.zip");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->updated, 0u);
    // The three notes are the ones counted as skipped; the image in the archive does not add to
    // the number.
    EXPECT_EQ(again->skipped, 3u);
    EXPECT_EQ(b.notes_since(0, 1000)->size() + b.images_since(0, 1000)->size(), revisions);

    // Into the store that made it: nothing changes either.
    const auto home = import_path(a, out / "export.zip");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->updated, 0u);
    EXPECT_EQ(home->skipped, 3u);
}

TEST_F(ExportArchive, SameStoreGivesTheSameBytes)
{
    ASSERT_TRUE(a.put_note(note("n", 5000)));
    auto photo = a.add_image(a.live_notes()->front().id, testing::read_file(testing::fixture("red.png")),
                             image::picture_as_png);
    ASSERT_TRUE(photo);
    ASSERT_TRUE(write_export(a, out / "1.zip"));
    // Moves the picture file's time back by 50 hours between the two exports. If the archive
    // recorded file times, the two results would differ.
    fs::last_write_time(*a.original_image_path(photo->id),
                        fs::file_time_type::clock::now() - std::chrono::hours(50));
    ASSERT_TRUE(write_export(a, out / "2.zip"));
    EXPECT_EQ(testing::read_file(out / "1.zip"), testing::read_file(out / "2.zip"));
}

TEST_F(ExportArchive, TheArchiveIsOneMomentOfTheStore)
{
    // Two live and two trashed notes; between the statements of the export another connection moves
    // them in turn between the list and the trash.
    std::vector<std::string> ids;
    // Odd numbers start in the trash: n0 and n2 are live, n1 and n3 are trashed.
    for (int i = 0; i < 4; ++i) {
        Note n = note("n" + std::to_string(i), 5000 + i);
        n.deleted = i % 2 == 1;
        ASSERT_TRUE(a.put_note(n));
        ids.push_back(n.id);
    }
    // A second store on the same folder, hence a connection whose writes the exporting one could
    // see between two of its statements.
    store::Store other = open_store(a_dir.path());
    std::size_t written = 0;
    {
        // Lives in its own block so that the trace is gone before the results are examined.
        MovesBetweenStatements moving(tesmora::testing::raw_connection(a), other, ids);
        const auto done = write_export(a, out / "e.zip");
        ASSERT_TRUE(done) << done.error().full();
        written = *done;
        ASSERT_FALSE(moving.failed());
        // Guards the test itself: two moves mean that the export ran at least three statements
        // with changes between them. Without this, an export that was never disturbed would pass
        // for a consistent one.
        ASSERT_GE(moving.moves(), 2u);
    }
    EXPECT_EQ(written, ids.size());

    const auto entries = read_zip(out / "e.zip");
    ASSERT_EQ(entries.size(), 1u);
    const auto document = records::parse_export(entries[0].bytes);
    ASSERT_TRUE(document) << document.error().full();
    // Counts appearances by id. A note caught in both lists would give 2, and one caught in
    // neither gives 0, because operator[] inserts a zero for an id that is absent.
    std::map<std::string, int> seen;
    for (const Note& n : document->notes)
        ++seen[n.id];
    for (const std::string& id : ids)
        EXPECT_EQ(seen[id], 1) << id;
    // Together with one appearance for each known id, an equal total excludes any note with an
    // unknown id.
    EXPECT_EQ(document->notes.size(), ids.size());
}

TEST_F(ExportArchive, TheArchiveHoldsTheWholeDocumentsBytes)
{
    // The bytes an archive of the whole document built at once would have, for the same store.
    Note pinned = note("épinglée", 6000);
    pinned.pinned = true;
    // Line breaks, quotes and a tab have to be escaped in JSON, so both ways of writing must
    // escape them alike for the archives to match.
    pinned.body = "ligne 1\nligne 2 \"citée\"\t#tag";
    Note trashed = note("jetée", 4000);
    trashed.deleted = true;
    // Has the same modified time as the pinned note. The streamed export must settle such a tie in
    // the same order as live_notes, or the bytes would differ.
    const Note same_time = note("même heure", 6000);
    for (const Note& n : {note("vivante", 5000), pinned, trashed, same_time, note("autre", 3000)})
        ASSERT_TRUE(a.put_note(n));
    auto photo =
        a.add_image(pinned.id, testing::read_file(testing::fixture("red.png")), image::picture_as_png);
    ASSERT_TRUE(photo);
    ASSERT_TRUE(a.set_image_words(photo->id, {"rouge"}));
    ASSERT_TRUE(write_export(a, out / "streamed.zip"));

    // The expected document lists live notes first and appends the trashed ones, with live images
    // only. Any other order in the streamed export would break the comparison of bytes.
    records::Export whole{.tesmora_export = 1, .notes = *a.live_notes(), .images = *a.live_images()};
    const auto trashed_now = a.trashed_notes();
    ASSERT_TRUE(trashed_now);
    whole.notes.insert(whole.notes.end(), trashed_now->begin(), trashed_now->end());
    {
        auto zip = ZipWriter::create(out / "whole.zip");
        ASSERT_TRUE(zip);
        // Entry order matters as well: pictures come before the document, as in the streamed
        // archive.
        ASSERT_TRUE(zip->add_file("images/" + photo->id + ".png", *a.original_image_path(photo->id)));
        ASSERT_TRUE(zip->add_bytes("tesmora-export.json", whole.serialize(records::JsonLayout::pretty)));
        // The central directory of a zip comes at its end, so the archive has to be closed before
        // its bytes are compared.
        ASSERT_TRUE(zip->close());
    }
    EXPECT_EQ(testing::read_file(out / "streamed.zip"), testing::read_file(out / "whole.zip"));
    // Nothing is left beside the archive.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out.path()))
        names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"streamed.zip", "whole.zip"}));
}

// Runs the same archive, whose copy has time 5000, against a local copy from 7000 and then against
// one from 1000. The first is kept and the second is replaced.
TEST_F(ExportArchive, NewerCopyWinsForNotesAndImages)
{
    const Note older = note("n", 5000);
    ASSERT_TRUE(a.put_note(older));
    ASSERT_TRUE(write_export(a, out / "e.zip"));

    Note edited = older;
    edited.body = "edited locally";
    edited.modified = 7000;
    ASSERT_TRUE(b.put_note(edited));
    auto r = import_path(b, out / "e.zip");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->skipped, 1u);
    EXPECT_EQ((*b.get_note(older.id))->body, "edited locally");

    Note stale = older;
    stale.body = "stale";
    stale.modified = 1000;
    // put_note stores this copy even though its time goes back from 7000 to 1000. If it kept the
    // later one, the import below would skip again instead of updating.
    ASSERT_TRUE(b.put_note(stale));
    r = import_path(b, out / "e.zip");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->updated, 1u);
    // The whole note is compared, not only its body, so the times must come from the archive too.
    EXPECT_EQ(**b.get_note(older.id), older);
}

TEST_F(ExportArchive, AnExportImportedAgainChangesOnlyWhatChangedInItsCopySinceTheLastImport)
{
    using json = nlohmann::ordered_json;
    // Builds a document around a single note. The inner braces around json(n) make a list of one
    // element, and the outer pairs become an object that keeps its member order.
    const auto document = [](const Note& n) {
        return json{{"tesmora_export", 1}, {"notes", {json(n)}}, {"images", json::array()}}.dump();
    };
    // Takes the note by value and changes only body and time. The id stays the same, so the
    // results count as copies of one note.
    const auto version = [](Note n, std::string body, int64_t modified) {
        n.body = std::move(body);
        n.modified = modified;
        return n;
    };
    const Note first = version(note("n", 5000), "un\ndeux\ntrois", 5000);
    auto applied = read_export(b, document(first), {});
    ASSERT_TRUE(applied) << applied.error().full();
    // A note the store did not have counts as created and not as applied.
    EXPECT_EQ(*applied, (ExportCounts{.created = 1, .applied = 0, .not_applied = 0, .copies = 0}));

    // Edited here, and on the device of the export, on other lines: both edits are kept.
    Note here = **b.get_note(first.id);
    here.body = "un, ici\ndeux\ntrois";
    here.modified = 6000;
    ASSERT_TRUE(b.put_note(here));
    const Note second = version(first, "un\ndeux\ntrois\nquatre", 7000);
    applied = read_export(b, document(second), {});
    ASSERT_TRUE(applied);
    EXPECT_EQ(*applied, (ExportCounts{.applied = 1, .not_applied = 0, .copies = 0}));
    Note merged = **b.get_note(first.id);
    EXPECT_EQ(merged.body, "un, ici\ndeux\ntrois\nquatre");
    // The merge is neither of the two copies, so its time has to be later than both, 6000 and
    // 7000.
    EXPECT_GT(merged.modified, 7000);
    // The same copy again, or an older one, changes nothing, though the note is older than it.
    for (const Note& copy : {second, first}) {
        // Tries the copy that was last imported and then the one before it. A merge repeated from
        // either could lose the line added on the other side.
        applied = read_export(b, document(copy), {});
        ASSERT_TRUE(applied);
        EXPECT_EQ(*applied, (ExportCounts{.applied = 0, .not_applied = 1, .copies = 0}));
        EXPECT_EQ(**b.get_note(first.id), merged);
    }

    // The same line changed on both sides: the note keeps this side's, the copy's is beside it.
    Note again = merged;
    again.body = "un, ici\ndeux\ntrois\nquatre ici";
    ASSERT_TRUE(b.save_note(again));
    const Note third = version(first, "un\ndeux\ntrois\nquatre là-bas", again.modified + 10);
    applied = read_export(b, document(third), {});
    ASSERT_TRUE(applied);
    // The copy counts once as not applied to the note, and once more as a separate note placed
    // beside it.
    EXPECT_EQ(*applied, (ExportCounts{.applied = 0, .not_applied = 1, .copies = 1}));
    EXPECT_EQ((*b.get_note(first.id))->body, "un, ici\ndeux\ntrois\nquatre ici");
    const auto live = b.live_notes();
    ASSERT_EQ(live->size(), 2u);
    // Does not assume an order for the live list: whichever of the two notes is not the original
    // must be the copy.
    const Note& copy = live->at(0).id == first.id ? live->at(1) : live->at(0);
    EXPECT_EQ(copy.body, third.body);
    // Calling conflict_copy again here gives the id found in the store, so the id follows from the
    // copy itself and is not drawn at random on each call.
    EXPECT_EQ(copy.id, sync::conflict_copy(third).id);
}

TEST_F(ExportArchive, DocumentVersionExtraMembersMissingMembersAndPictures)
{
    const Note n = note("n", 5000);
    const std::string id = records::new_uuid();
    const std::string other = records::new_uuid();
    nlohmann::ordered_json note_json = n;
    ImageInfo info{.id = id,
                   .note_id = n.id,
                   .created = 10,
                   .modified = 20,
                   .deleted = false,
                   .strokes = {},
                   .words = {"w"}};
    nlohmann::ordered_json image_json = info;
    // A version number of 2 and an unknown member must not stop the import. Only the members that
    // are needed have to be there, as the last part of this test shows.
    const nlohmann::ordered_json doc = {
        {"tesmora_export", 2}, {"extra", true}, {"notes", {note_json}}, {"images", {image_json}}};
    // The picture of an image without record is never used; the record without picture is applied alone.
    testing::make_zip(out / "v2.zip",
                      {{"tesmora-export.json", doc.dump()},
                       {"images/" + other + ".png", testing::read_file(testing::fixture("red.png"))}});
    const auto r = import_path(b, out / "v2.zip");
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->created, 1u);
    ASSERT_TRUE(b.get_image(id)->has_value());
    EXPECT_EQ(**b.get_image(id), info);
    // The record alone is enough for the image to exist in the store. Its path can still be asked
    // for, but there is no file at it.
    EXPECT_FALSE(fs::exists(*b.original_image_path(id)));
    EXPECT_FALSE(fs::exists(*b.original_image_path(other)));
    EXPECT_FALSE(b.get_image(other)->has_value());

    // An older record does not replace a stored one with a later or equal time.
    info.modified = 5;
    info.words = {"old"};
    testing::make_zip(out / "old.zip", {{"tesmora-export.json",
                                         nlohmann::ordered_json{{"tesmora_export", 1},
                                                                {"notes", nlohmann::ordered_json::array()},
                                                                {"images", {nlohmann::ordered_json(info)}}}
                                             .dump()}});
    ASSERT_TRUE(import_path(b, out / "old.zip"));
    EXPECT_EQ((*b.get_image(id))->words, std::vector<std::string>{"w"});

    // An absent list is an error and is not read as an empty one.
    testing::make_zip(out / "missing.zip", {{"tesmora-export.json", "{\"tesmora_export\":1,\"notes\":[]}"}});
    const auto missing = import_path(b, out / "missing.zip");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().full().find("missing field `images`"), std::string::npos)
        << missing.error().full();
}

TEST_F(ExportArchive, ImageIdsThatAreNoUuidAreRefusedAndEntryNamesAreOnlyKeys)
{
    // The id and the entry name use the same text, so the picture would be found if the id were
    // accepted. The import must fail on the record's id, before a path is formed from it.
    const std::string evil = "../../escaped";
    const nlohmann::ordered_json doc = {{"tesmora_export", 1},
                                        {"notes", nlohmann::ordered_json::array()},
                                        {"images",
                                         {{{"id", evil},
                                           {"note_id", "x"},
                                           {"created", 1},
                                           {"modified", 2},
                                           {"deleted", false},
                                           {"strokes", nlohmann::ordered_json::array()},
                                           {"words", nlohmann::ordered_json::array()}}}}};
    testing::make_zip(out / "evil.zip",
                      {{"tesmora-export.json", doc.dump()},
                       {"images/" + evil + ".png", testing::read_file(testing::fixture("red.png"))}});
    const auto r = import_path(b, out / "evil.zip");
    ASSERT_FALSE(r);
    // Looks in the data folder and in the folder above it, where the parent steps in the id could
    // lead, depending on the folder they start from.
    EXPECT_FALSE(fs::exists(b_dir.path() / "escaped.png"));
    EXPECT_FALSE(fs::exists(b_dir.path() / "escaped.orig.png"));
    EXPECT_FALSE(fs::exists(b_dir.path().parent_path() / "escaped.orig.png"));
    EXPECT_TRUE(b.live_images()->empty());
}

TEST_F(ExportArchive, FolderAndBareDocumentForms)
{
    const Note n = note("n", 5000);
    ASSERT_TRUE(a.put_note(n));
    auto photo = a.add_image(n.id, testing::read_file(testing::fixture("red.png")), image::picture_as_png);
    ASSERT_TRUE(photo);
    ASSERT_TRUE(write_export(a, out / "e.zip"));
    const auto entries = read_zip(out / "e.zip");
    // Entry names contain the images folder, so this rebuilds the archive's layout on disk.
    for (const auto& e : entries)
        testing::write_file(out / "unpacked" / e.name, e.bytes);
    // A folder that holds an export document is read as an export alone. The loose Markdown file
    // must add neither a source nor a note, which the checks on sources and created confirm.
    testing::write_file(out / "unpacked/stray.md", "not looked at");

    const auto r = import_path(b, out / "unpacked");
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->sources, std::vector<std::string>{"Tesmora"});
    EXPECT_EQ(r->created, 1u);
    EXPECT_EQ(b.live_notes()->size(), 1u);
    EXPECT_TRUE(fs::exists(*b.original_image_path(photo->id)));

    TempDir c_dir;
    store::Store c = open_store(c_dir.path());
    // Given the document itself, the import restores notes and image records but does not look for
    // pictures next to it: the picture lies in unpacked/images, and still no file appears in the
    // store.
    const auto bare = import_path(c, out / "unpacked/tesmora-export.json");
    ASSERT_TRUE(bare) << bare.error().message();
    EXPECT_EQ(bare->created, 1u);
    EXPECT_TRUE(c.get_image(photo->id)->has_value());
    EXPECT_FALSE(fs::exists(*c.original_image_path(photo->id)));
}

TEST_F(ExportArchive, ExportIntoAMissingFolderFailsAndWritesNothing)
{
    ASSERT_TRUE(a.put_note(note("n", 5000)));
    const auto r = write_export(a, out / "no/such/folder/e.zip");
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().message().empty());
    // Missing parent folders are not created on the way to the failure.
    EXPECT_FALSE(fs::exists(out / "no"));
}

TEST_F(ExportArchive, EveryTimeTheStoreHoldsIsRestored)
{
    using json = nlohmann::ordered_json;
    // Times are counts of milliseconds, so a day is 86,400,000.
    constexpr int64_t day = 24 * 3600 * 1000;
    const int64_t now = records::now_millis();
    struct Case
    {
        std::string time; // as the document writes it
        bool restored;
    };
    // The accepted range runs from the first millisecond of year 1 to the last of year 9999, both
    // included. Each limit is paired with the value one beyond it, and a fraction or a number too
    // large for a signed 64-bit integer is refused as well.
    const Case cases[] = {
        {std::to_string(now + 2 * day), true},         // a clock two days ahead
        {std::to_string(now + 300 * 365 * day), true}, // centuries ahead
        {"253402300799999", true},                     // 9999-12-31T23:59:59.999Z
        {"253402300800000", false},                    // 10000-01-01
        {"-62135596800000", true},                     // 0001-01-01T00:00:00Z
        {"-62135596800001", false},                    // the year before
        {"-2208988800001", true},                      // before 1900
        {"0", true},
        {"9223372036854775807", false},
        {"-9223372036854775808", false},
        {"9223372036854775808", false}, // beyond a signed 64-bit count
        {"1.5e12", false},
    };
    const char* fields[] = {"created", "modified"};
    for (const Case& c : cases) {
        for (const char* field : fields) {
            for (const bool in_image : {false, true}) {
                SCOPED_TRACE(fmt::format("{} {} {}", in_image ? "image" : "note", field, c.time));
                // A new store for each combination, so a record left by one cannot satisfy the
                // check of the next. Twelve times, two fields and two kinds of record give 48
                // runs.
                TempDir dir;
                store::Store target = open_store(dir.path());
                const Note n = note("n", 5000);
                json note_json = n;
                json image_json = ImageInfo{.id = records::new_uuid(),
                                            .note_id = n.id,
                                            .created = 10,
                                            .modified = 20,
                                            .deleted = false,
                                            .strokes = {},
                                            .words = {}};
                (in_image ? image_json : note_json)[field] = "@TIME@";
                // The time is put in as text after the dump. Passing it through the JSON type
                // first would change the spelling of some cases: 1.5e12 would be written out as
                // 1500000000000.0.
                std::string text =
                    json{{"tesmora_export", 1}, {"notes", {note_json}}, {"images", {image_json}}}.dump();
                // Eight characters are the six of the marker plus its two quotes, so what remains
                // is a bare number and not a string.
                text.replace(text.find("\"@TIME@\""), 8, c.time);

                const auto r = read_export(target, text, {});
                ASSERT_EQ(r.has_value(), c.restored) << (r ? "" : r.error().full());
                if (c.restored) {
                    // Reached only for times that are restored. The cases outside the 64-bit range
                    // would make std::stoll throw.
                    const int64_t time = std::stoll(c.time);
                    if (in_image) {
                        const auto image = *target.get_image(image_json["id"].get<std::string>());
                        ASSERT_TRUE(image);
                        EXPECT_EQ(std::string(field) == "created" ? image->created : image->modified, time);
                    } else {
                        const auto stored = *target.get_note(n.id);
                        ASSERT_TRUE(stored);
                        EXPECT_EQ(std::string(field) == "created" ? stored->created : stored->modified, time);
                    }
                } else {
                    EXPECT_EQ(r.error().message(),
                              "document refusé, aucune note appliquée / document refused, no note applied");
                    // Checked even when the bad time is in the image: a fault in an image must
                    // keep the notes out too.
                    EXPECT_FALSE(*target.get_note(n.id));
                }
            }
        }
    }

    // The archive of a store that holds a note from a clock ahead restores, into another store
    // and into the store that made it.
    Note ahead = note("ahead", now + 2 * day);
    ASSERT_TRUE(a.put_note(ahead));
    ASSERT_TRUE(write_export(a, out / "ahead.zip"));
    const auto home = import_path(a, out / "ahead.zip");
    ASSERT_TRUE(home) << home.error().full();
    // The store already holds this very copy, so a time ahead of the clock must neither be refused
    // nor make the note look newer than itself.
    EXPECT_EQ(home->skipped, 1u);
    const auto elsewhere = import_path(b, out / "ahead.zip");
    ASSERT_TRUE(elsewhere) << elsewhere.error().full();
    EXPECT_EQ(elsewhere->created, 1u);
    EXPECT_EQ(**b.get_note(ahead.id), ahead);
}

TEST_F(ExportArchive, ADocumentWithAFaultAnywhereAppliesNothing)
{
    using json = nlohmann::ordered_json;
    const Note kept = note("kept", 5000);
    ASSERT_TRUE(b.put_note(kept));
    // A valid, newer copy of a stored note, placed ahead of the fault in each document. If records
    // were applied as they are read, this one would already have replaced the stored note.
    Note newer = kept;
    newer.body = "replaced";
    newer.modified = 6000;
    const Note fresh = note("fresh", 5000);
    // Takes the note by value, so the change touches only the JSON made from it and the shared
    // note stays intact for the other cases.
    auto with = [](Note n, auto change) {
        change(n);
        return json(n);
    };
    const json image = ImageInfo{.id = records::new_uuid(),
                                 .note_id = kept.id,
                                 .created = 10,
                                 .modified = 20,
                                 .deleted = false,
                                 .strokes = {},
                                 .words = {}};
    struct Case
    {
        json notes;
        json images;
        std::string fault;
    };
    // In each case the fault is in the second record of its list, and the messages count from 1,
    // hence "note 2" and "image 2".
    const Case cases[] = {
        {{json(newer), with(fresh, [](Note& n) { n.id = "../../../etc/passwd"; })},
         json::array(),
         "note 2 : identifiant invalide « ../../../etc/passwd »"},
        {{json(newer), with(fresh, [](Note& n) { n.id = ""; })},
         json::array(),
         "note 2 : identifiant invalide «  »"},
        {{json(newer), with(fresh, [](Note& n) { n.modified = INT64_MAX; })},
         json::array(),
         "note 2 : modified hors des dates possibles"},
        {{json(newer), with(fresh, [](Note& n) { n.created = INT64_MIN; })},
         json::array(),
         "note 2 : created hors des dates possibles"},
        {{json(newer), json(fresh)},
         {image,
          [&] {
              // Starts from the valid image and changes only the id, so nothing else in the record
              // can be the cause of the refusal.
              json bad = image;
              bad["id"] = "../../../etc/passwd";
              return bad;
          }()},
         "image 2 : identifiant invalide « ../../../etc/passwd »"},
    };
    for (const Case& c : cases) {
        const json document = {{"tesmora_export", 1}, {"notes", c.notes}, {"images", c.images}};
        const auto r = read_export(b, document.dump(), {});
        ASSERT_FALSE(r) << c.fault;
        EXPECT_EQ(r.error().message(),
                  "document refusé, aucune note appliquée / document refused, no note applied");
        EXPECT_NE(r.error().full().find(c.fault), std::string::npos) << r.error().full();
        EXPECT_EQ(**b.get_note(kept.id), kept) << c.fault;
        EXPECT_FALSE(*b.get_note(fresh.id)) << c.fault;
        EXPECT_TRUE(b.live_images()->empty());
    }

    // A failure while applying (a picture that does not decode) takes back what came before it.
    const json document = {{"tesmora_export", 1}, {"notes", {json(newer), json(fresh)}}, {"images", {image}}};
    // The last argument supplies picture bytes, here the same undecodable text for any name. The
    // records themselves are valid, so the failure comes only when the image is stored.
    const auto broken =
        read_export(b, document.dump(), [](std::string_view) { return std::string("not a png"); });
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message(),
              "document refusé, aucune note appliquée / document refused, no note applied");
    EXPECT_EQ(**b.get_note(kept.id), kept);
    EXPECT_FALSE(*b.get_note(fresh.id));

    // The same document without a source of pictures is accepted. This shows that the picture
    // alone caused the failure above, and that the store was left ready for another import.
    const auto applied = read_export(b, document.dump(), {});
    ASSERT_TRUE(applied) << applied.error().full();
    // The fresh note is the created one, and the newer copy of the kept note is the applied one.
    EXPECT_EQ(*applied, (ExportCounts{.created = 1, .applied = 1, .not_applied = 0}));
    EXPECT_EQ((*b.get_note(kept.id))->body, "replaced");
}

// New notes are written many at a time: a note of the document that comes again, while its first
// copy still waits to be written or after, is applied over that first copy, and the whole comes
// back once, counted as it was applied.
TEST_F(ExportArchive, ADocumentOfManyNotesRestoresEachOnceWhateverComesAgain)
{
    using json = nlohmann::ordered_json;
    std::vector<Note> notes;
    json listed = json::array();
    // Times run from 5000 to 7099, and the JSON list keeps the same order as the vector.
    for (int i = 0; i < 2100; ++i) {
        notes.push_back(note(fmt::format("n{}", i), 5000 + i));
        listed.push_back(json(notes.back()));
    }
    // One whose first copy was written with the first batch, and one whose first copy still waits.
    for (const std::size_t again : {std::size_t{5}, std::size_t{2099}}) {
        // Becomes the expected note at this index while the first copy stays in the list, so the
        // document ends with 2102 entries for 2100 ids. For n5 the time goes from 5005 to 105005,
        // which makes the later copy the newer one.
        Note later = notes[again];
        later.body += "\nplus tard";
        later.modified += 100000;
        notes[again] = later;
        listed.push_back(json(later));
    }
    const std::string document =
        json{{"tesmora_export", 1}, {"notes", listed}, {"images", json::array()}}.dump();

    const auto applied = read_export(b, document, {});
    ASSERT_TRUE(applied) << applied.error().full();
    // The two repeated notes count once as created, for their first copy, and once as applied, for
    // the later one.
    EXPECT_EQ(*applied, (ExportCounts{.created = 2100, .applied = 2, .not_applied = 0, .copies = 0}));
    auto live = b.live_notes();
    ASSERT_TRUE(live);
    ASSERT_EQ(live->size(), notes.size());
    std::map<std::string, Note> by_id;
    for (const Note& n : *live)
        by_id.emplace(n.id, n);
    // at() throws for an id that is missing, so a lost note fails the test and is not compared
    // with an empty one.
    for (const Note& n : notes)
        EXPECT_EQ(by_id.at(n.id), n);
    // The store's own count must agree with its list after the notes were written in batches and
    // two of them changed again.
    EXPECT_EQ(b.live_text_counts()->notes, notes.size());

    // Read again, nothing is applied nor written.
    const auto revisions = b.notes_since(0, 10000)->size();
    // The count alone could not show a note written again in place, so the highest revision is
    // compared as well.
    const auto highest = *b.highest_note_rev();
    const auto again = read_export(b, document, {});
    ASSERT_TRUE(again) << again.error().full();
    // Both entries of a repeated note are refused: the first is older than what is stored and the
    // second is equal to it. This gives 2100 + 2.
    EXPECT_EQ(*again, (ExportCounts{.created = 0, .applied = 0, .not_applied = 2102, .copies = 0}));
    EXPECT_EQ(b.notes_since(0, 10000)->size(), revisions);
    EXPECT_EQ(*b.highest_note_rev(), highest);
}

// The reading is told how far it went, note by note, up to the whole document.
TEST_F(ExportArchive, TheReadingTellsHowFarItWent)
{
    using json = nlohmann::ordered_json;
    const json document = {{"tesmora_export", 1},
                           {"notes", {json(note("a", 5000)), json(note("b", 6000))}},
                           {"images", json::array()}};
    const std::string text = document.dump();
    std::vector<std::size_t> told;
    ASSERT_TRUE(read_export(b, text, {}, [&](std::size_t bytes) { told.push_back(bytes); }));
    // One call for each of the two notes, and none for the empty list of images.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_LT(told[0], told[1]);
    // The number told is the offset just past a note, so the byte before it is that note's closing
    // brace.
    EXPECT_EQ(text.substr(told[1] - 1, 1), "}");
    // The end of the notes list and the images member still follow the last note, so the offset
    // stays short of the full length.
    EXPECT_LT(told[1], text.size());
}

} // namespace
} // namespace tesmora::import
