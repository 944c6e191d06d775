#pragma once
// The store: the data directory and one open connection to its `tesmora.db`. Every thread, job and
// process opens its own Store on the same directory; SQLite's write-ahead log lets them share it.

#include "error/result.h"
#include "records/clock.h"
#include "records/records.h"
#include "records/uuid.h"
#include "store/import_base.h"
#include "store/sync_base.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace tesmora::store {

class Connection;
namespace testing {
struct RawConnection;
} // namespace testing

// The order of Store::hashtag_counts: most used first, then by tag.
void sort_tag_counts(std::vector<records::TagCount>& counts);

// The error of an open that needed to write, saying so when the data folder cannot be written: the
// database's own message ("unable to open database file") does not tell why.
Error explain_open_failure(const std::filesystem::path& dir, Error error);

// The data directory: TESMORA_DATA when set and not empty, else the per-user data folder joined with
// "tesmora", else "tesmora" under the current directory.
std::filesystem::path data_dir();

// One note row as the window's lists take it: its place among the rows (the rowid orders notes of
// the same modified time: the newest row first), the revision of its last write, and its
// remembered points when it has a row of them.
struct ListedRow
{
    int64_t rowid = 0;
    int64_t rev = 0;
    records::Note note;
    std::optional<std::vector<records::Point>> points;
};

// A note row as a whole reading of the lists visits it, its texts not copied: they are views of
// the row, which hold until the visit returns. Its points are parsed, to be taken.
struct ListedRowView
{
    int64_t rowid = 0;
    std::string_view id, title, body, folder;
    int64_t modified = 0;
    bool deleted = false;
    bool pinned = false;
    records::SecretMarks secrets;
    std::optional<std::vector<records::Point>> points;
};

// A note the window's lists name: its row, and its id, which the row is checked against.
struct NoteRef
{
    int64_t rowid = 0;
    std::string_view id;
};

// How many notes are live and in the trash.
struct ListedCounts
{
    std::size_t live = 0;
    std::size_t trashed = 0;
};

// The notes a search met walking the list from its head, as a snapshot of the store: in list
// order, each with its modified time, its revision and whether the rule kept it; and the store's
// revision counter and schema version when it was read. A later search of the same selection
// reads only the notes written since (their revisions are above the counter: revisions follow the
// order of commits) and puts them in their places.
struct WalkedNote
{
    int64_t rowid = 0;
    int64_t modified = 0;
    int64_t rev = 0;
    bool kept = false;
};
struct RememberedWalk
{
    int64_t revision = 0;
    int64_t schema_version = 0;
    std::vector<WalkedNote> notes;
    bool to_the_end = false; // the walk met the last note: nothing lies past it
};

// What a caller remembers between searches of one selection, by note revision: which notes the
// selection's rule kept, and of which it holds all it needs. Every write of a note gives it a new
// revision, by any connection, and no two writes of any notes share one: a row and a revision name
// one write of one note, and what was true of it stays true. The revision is read with the row, in
// the search's own read transaction. A revision of 0 (a note written before the store kept
// revisions) is never asked about.
class SearchMemory
{
public:
    virtual ~SearchMemory() = default;
    // Whether the rule kept that revision of the note in that row, when remembered.
    virtual std::optional<bool> kept(int64_t rowid, int64_t rev) const = 0;
    // What the rule said of it, to be remembered.
    virtual void remember(int64_t rowid, int64_t rev, bool kept) = 0;
    // Whether the caller holds what it needs of that revision of a kept note: it is then not copied
    // out of its row.
    virtual bool holds(int64_t rowid, int64_t rev) const = 0;
    // How many notes it remembers a decision for: a search that will meet mostly those reads their
    // texts only for the others.
    virtual std::size_t remembered() const = 0;
    // The last walk of the selection, when there is one.
    virtual const RememberedWalk* walk() const = 0;
    virtual void remember_walk(RememberedWalk walk) = 0;
};

// A selection of live notes for Store::find_live_notes. `text` and `body_text` are lower-cased
// texts that a note's lower-cased title or body (or its body alone) must hold: the search index
// narrows the notes to those that may, and `keep`, the caller's own rule on the title and the body,
// decides; without `keep` every note of the folder is kept.
struct LiveNoteQuery
{
    std::optional<std::string> folder; // the note's folder is this path or lies below it
    std::optional<std::string> text;
    std::optional<std::string> body_text;
    std::function<bool(std::string_view title, std::string_view body)> keep;
    // When set, decides in place of `keep` for a note whose marks confirm passwords, on the whole
    // note (a rule that reads its texts masked, say); the other notes are decided by `keep` on the
    // texts as SQLite holds them, at no further cost.
    std::function<bool(const records::Note&)> keep_confirmed;
    std::size_t limit = std::numeric_limits<std::size_t>::max();
    // What the caller remembers of the notes an earlier search of the same selection read (see
    // SearchMemory); none: nothing.
    SearchMemory* memory = nullptr;
};

// A note Store::find_live_note_rows found: its row, the revision of its last write (0 unless the
// query has a memory), and the note, none when the memory holds that revision.
struct FoundNote
{
    int64_t rowid = 0;
    int64_t rev = 0;
    std::optional<records::Note> note;
};

// What the statistics count over the live notes.
struct LiveTextCounts
{
    uint64_t notes = 0;
    uint64_t words = 0;
    uint64_t tasks = 0;
    uint64_t tasks_done = 0;
    bool operator==(const LiveTextCounts&) const = default;
};

class Store
{
public:
    // Creates the data directory (0700) and its images folder, opens or creates tesmora.db in WAL
    // mode with a busy timeout and brings the schema up to date.
    static Result<Store> open(const std::filesystem::path& dir);
    static Result<Store> open_default();
    // Opens an existing tesmora.db for reading only: nothing is created, migrated or written, so a
    // data folder that cannot be written (a backup, a read-only mount) can still be read.
    static Result<Store> open_read_only(const std::filesystem::path& dir);
    // Bounds the memory of this connection's page cache, in KiB (opened, it holds up to 32 MiB): a
    // connection kept for the life of a process that reads only what a screen shows, a few notes
    // at a time, needs less than one that reads whole tables.
    Result<void> limit_page_cache(std::size_t kib);
    // What the window's own connections keep: the pages of the notes in view and of the rows an
    // outside write changed, not those of the whole store.
    static constexpr std::size_t window_page_cache_kib = 4096;
    // What a connection that reads the whole store once keeps: a page read once is not read again,
    // and a larger cache is only freed memory when the reading ends.
    static constexpr std::size_t single_pass_page_cache_kib = 2048;

    Store(Store&&) noexcept;
    Store& operator=(Store&&) noexcept;
    ~Store();

    const std::filesystem::path& dir() const { return dir_; }
    // For a connection whose database is no longer the one at the data directory's path (the
    // folder or its database was deleted or replaced since the open, see data_folder_identity):
    // when the write-ahead log at the path is still the one it opened, folds that log into the
    // database it opened and empties it. Left there, the log would be read by the database now at
    // the path as its own, pages of another database over its pages. A log the connection did not
    // open is left alone, as SQLite leaves it when the connection closes.
    Result<void> empty_log_left_behind();

    // Settings (meta table). meta_get never fails: an error reads as a missing key.
    std::optional<std::string> meta_get(std::string_view key) const;
    Result<void> meta_set(std::string_view key, std::string_view value);
    // Every (key, value) whose key begins with `prefix`, in key order.
    Result<std::vector<std::pair<std::string, std::string>>> meta_with_prefix(std::string_view prefix) const;
    // PRAGMA data_version of this connection; 0 when the pragma fails.
    int64_t data_version() const;

    // The revision counter. Inside put_note/put_image the counter is taken, the row written and
    // stamped in one BEGIN IMMEDIATE transaction, so no two writes share a revision.
    Result<int64_t> next_rev();

    // Runs `change` inside one write transaction: BEGIN IMMEDIATE, or a savepoint inside one that
    // is already open. Every read, change and write of stored records made through this store in
    // `change` then happens with the database's write lock held, so no other connection's write
    // can come between the read and the write. Commits when `change` succeeds; rolls back
    // everything it wrote when it fails.
    Result<void> write_transaction(const std::function<Result<void>()>& change);

    // Runs `read` inside one read transaction, so that every statement it runs through this store
    // sees the database as of one moment: a write committed by another connection meanwhile is seen
    // by none of them or, after the transaction, by all. Inside a transaction already open it runs
    // in that one. Its result is `read`'s, or the error of ending the transaction.
    Result<void> read_transaction(const std::function<Result<void>()>& read) const;

    // The database's PRAGMA quick_check: none when it finds the database sound, else its first
    // problems as SQLite words them (a database too damaged to be read through says so in one).
    // It reads every page, seconds at 100,000 notes: a background thread runs it on a Store it opened
    // for itself (Store::open or open_read_only on the same folder), so no other work waits for it.
    // An error says that the check could not be run (the database busy past the busy timeout).
    Result<std::vector<std::string>> quick_check() const;

    // Notes. put_note, save_note and merge_note refuse a note whose title and body together pass
    // max_note_bytes (records/note_limits.h), with note_too_large_message, and write nothing.
    Result<void> put_note(const records::Note& note);
    // Writes many notes as put_note writes each, in one write transaction (or the one open), with
    // one statement for many rows: the search index then writes one segment for each of those
    // statements instead of one for each note. Meant for notes that the store does not hold yet
    // (an import's new notes, a sync's notes new here); one it holds is overwritten as by put_note.
    // Refuses the whole list, writing nothing, when one note is too large.
    Result<void> put_new_notes(std::span<const records::Note> notes);
    Result<void> save_note(records::Note& note);
    Result<std::optional<records::Note>> get_note(std::string_view id) const;
    Result<std::optional<records::Note>> note_by_source(std::string_view source) const;

    // What the imports gave (store/import_base.h). The note of that source with its base of the
    // source's origin, read in one statement.
    Result<std::optional<ImportedNote>> imported_note_by_source(std::string_view source) const;
    // The note of that id with its base of that origin.
    Result<std::optional<ImportedNote>> imported_note(std::string_view id, ImportOrigin origin) const;
    // The base of that origin of a stored note (whose own text a held base is).
    Result<std::optional<ImportBase>> import_base(const records::Note& note, ImportOrigin origin) const;
    // The notes whose source begins with `prefix`, with their bases of the source's origin, in
    // source order.
    Result<std::vector<ImportedNote>> imported_notes_with_prefix(std::string_view prefix) const;
    // Keeps each as the trusted base of its note and origin, replacing the one kept, in one write
    // transaction (or the one open) with one statement for many rows.
    Result<void> put_import_bases(std::span<const ImportBaseWrite> bases);
    // What sync last exchanged of a note (store/sync_base.h); none when the note has no row.
    Result<std::optional<SyncBase>> sync_base(std::string_view note_id) const;
    // Replaces the note's row; none, or a base with neither text nor older digests, removes it.
    Result<void> put_sync_base(std::string_view note_id, const std::optional<SyncBase>& base);
    Result<std::vector<records::Note>> live_notes() const;
    Result<std::vector<records::Note>> trashed_notes() const;
    // Calls `visit` with each note of live_notes, or with `trashed` of trashed_notes, in their
    // order, one at a time, without holding them all; stops at the first error, visit's included.
    Result<void> visit_notes(bool trashed,
                             const std::function<Result<void>(const records::Note&)>& visit) const;
    // The live notes whose lower-cased title or body holds the lower-cased query, in the order of
    // live_notes, at most `limit` of them. With `mask`, a note whose marks confirm passwords must
    // also hold the query in its title or body as `mask` gives them (secrets::redact_text): a
    // reader shown only masked texts cannot learn a password from which of its queries find it.
    using MaskTexts =
        std::function<std::string(std::string_view text, const std::vector<std::string>& confirmed)>;
    Result<std::vector<records::Note>>
    search_notes(std::string_view query, std::size_t limit = std::numeric_limits<std::size_t>::max(),
                 const MaskTexts& mask = {}) const;
    // The same search as search_notes with a memory of the earlier ones (of the same query and
    // mask), each note found with its row and revision, and copied only when the memory does not
    // hold that revision.
    Result<std::vector<FoundNote>> search_note_rows(std::string_view query, std::size_t limit,
                                                    const MaskTexts& mask, SearchMemory& memory) const;
    // The live notes the query selects, newest modified first, at most its limit.
    Result<std::vector<records::Note>> find_live_notes(const LiveNoteQuery& query) const;
    // The same, each with its row and revision, the notes the query's memory holds not copied.
    Result<std::vector<FoundNote>> find_live_note_rows(const LiveNoteQuery& query) const;
    // The ids of the live notes whose title or body may hold `lowered` (lower-cased), as the search
    // index tells; none when it cannot tell (a text too short for it, a store without it), and then
    // every live note may. Also none when the index names more than `at_most` notes (live or not):
    // for a text that most notes hold, reading the notes is cheaper than asking.
    Result<std::optional<std::vector<std::string>>>
    search_candidates(std::string_view lowered,
                      std::size_t at_most = std::numeric_limits<std::size_t>::max()) const;
    // For each note named, whether it is live and its lower-cased title or body holds `lowered`
    // (lower-cased), as search_notes tests them: the window's lists keep no bodies and ask the
    // store about the notes they list. Read in one read transaction.
    Result<std::vector<bool>> notes_holding(std::string_view lowered, std::span<const NoteRef> notes) const;
    Result<void> trash_note(std::string_view id);
    Result<void> restore_note(std::string_view id);
    Result<void> purge_note(std::string_view id);
    Result<std::size_t> empty_trash();
    Result<bool> merge_note(const records::Note& note);
    Result<std::vector<std::pair<int64_t, records::Note>>> notes_since(int64_t since, int64_t limit) const;
    Result<std::vector<records::TagCount>> hashtag_counts() const;
    // With `since` below 0: every live or trashed note, newest modified first (newest row first
    // among equals), each with its points, in one query. Otherwise every note written since that
    // revision, purged ones included, by revision.
    Result<std::vector<ListedRow>> listed_notes(int64_t since) const;
    // The first `limit` live notes of the notes list (pinned first, then newest modified, then the
    // newer row), or with `trashed` the first of the trash (newest modified, then the newer row),
    // each with its points, found through the list's index without reading the others.
    Result<std::vector<ListedRow>> listed_head(std::size_t limit, bool trashed) const;
    // The live notes that hold a live picture, with their points, in no particular order.
    Result<std::vector<ListedRow>> listed_with_images() const;
    // Visits up to `limit` live or trashed notes after the row `after_rowid` and up to the row
    // `last_rowid`, by row, and answers how many: reading the whole list page by page lets the
    // reader stop between pages, and ranges of rows let several connections read it at once. The
    // rows are visited without copying their texts: a reader that keeps a little of each note
    // allocates only that.
    Result<std::size_t> visit_listed_page(int64_t after_rowid, std::size_t limit, int64_t last_rowid,
                                          const std::function<void(ListedRowView&)>& visit) const;
    // The highest row a note holds (0 for none): where the ranges of rows of a whole reading end.
    Result<int64_t> highest_note_rowid() const;
    Result<ListedCounts> listed_counts() const;
    // The highest revision a note row, or an image row, holds (0 for none).
    Result<int64_t> highest_note_rev() const;
    Result<int64_t> highest_image_rev() const;
    // (note id, time of the last write) of every row of remembered points.
    Result<std::vector<std::pair<std::string, int64_t>>> ai_points_written() const;
    // Every folder text of the live notes (exactly as stored, the empty text included) with its
    // number of notes, in byte order.
    Result<std::vector<std::pair<std::string, std::size_t>>> live_folder_counts() const;
    // The live notes, their words (titles and bodies) and their task lines, all and ticked. Each
    // note's counts are kept in the store by every write through it; a write that bypasses the
    // store (plain SQL) drops them when it changes the title or the body, and the next count reads
    // only those notes (and keeps theirs, when the store can be written).
    Result<LiveTextCounts> live_text_counts();
    // Calls `visit` with the title and body of every live note, in no particular order, without
    // copying them: the views last only for the call.
    Result<void>
    visit_live_texts(const std::function<void(std::string_view title, std::string_view body)>& visit) const;

    // Images. Paths are pure; an id that is not UUID text has no path (error).
    Result<std::filesystem::path> image_path(std::string_view id) const;
    Result<std::filesystem::path> original_image_path(std::string_view id) const;
    // The picture work of the two writes that make a displayed file is the caller's, given as a
    // function (image::picture_as_png and image::flatten_strokes): the store decodes and draws
    // nothing itself, so that a process that never writes a picture, as `tesmora mcp`, loads no
    // picture library.
    //
    // Takes any picture's bytes, returns the PNG file of the decoded picture; the error of bytes
    // that are no picture is "unreadable image" over the decoder's.
    using PictureToPng = std::function<Result<std::string>(std::string_view bytes)>;
    // Takes the original PNG and the strokes, returns the PNG of the displayed picture.
    using DrawStrokes =
        std::function<Result<std::string>(std::string_view png, const std::vector<records::Stroke>& strokes)>;
    Result<records::ImageInfo> add_image(std::string_view note_id, std::string_view bytes,
                                         const PictureToPng& to_png);
    // Writes a new picture (its id not yet stored): its two files, both `png`, then its record.
    // When any of the three cannot be written, the files written are removed again.
    Result<void> add_picture(const records::ImageInfo& info, std::string_view png);
    Result<void> put_image(const records::ImageInfo& info);
    Result<std::optional<records::ImageInfo>> get_image(std::string_view id) const;
    Result<std::vector<records::ImageInfo>> images_of_note(std::string_view note_id) const;
    Result<std::vector<records::ImageInfo>> live_images() const;
    // The live images of one note, in the order of live_images.
    Result<std::vector<records::ImageInfo>> live_images_of_note(std::string_view note_id) const;
    Result<std::vector<std::pair<int64_t, records::ImageInfo>>> images_since(int64_t since,
                                                                             int64_t limit) const;
    Result<void> trash_image(std::string_view id);
    Result<void> set_image_strokes(std::string_view id, std::vector<records::Stroke> strokes,
                                   const DrawStrokes& draw);
    Result<void> set_image_words(std::string_view id, const std::vector<std::string>& words);

    // Remembered points and their marks.
    std::optional<std::string> ai_fingerprint(std::string_view note_id) const;
    Result<std::vector<records::Point>> ai_points(std::string_view note_id) const;
    Result<void> save_ai_points(std::string_view note_id, std::string_view fingerprint,
                                const std::vector<records::Point>& points);
    Result<std::map<std::string, std::string>> point_marks() const;
    Result<void> set_point_mark(std::string_view key, std::optional<std::string_view> state);

private:
    // Tests and benchmarks reach the SQLite handle through it, to run statements of their own on
    // this very connection (its limits, a trace of its statements, a transaction around a write).
    friend struct testing::RawConnection;

    Store(std::filesystem::path dir, std::unique_ptr<Connection> conn);
    sqlite3* connection() const;

    // The modified time of a local change: the later of now and the old value plus one
    // millisecond (saturating), so a change always moves it forward.
    static int64_t touched(int64_t old_modified);

    // The revision-taking writes; each runs inside the caller's write transaction, so the row is
    // stamped before the revision becomes visible to anyone.
    Result<int64_t> take_rev();
    // The first of `count` consecutive revisions, taken at once (see take_rev).
    Result<int64_t> take_revs(int64_t count);
    Result<void> write_note(const records::Note& note);
    Result<void> write_image(const records::ImageInfo& info);
    // Writes the statistics' counts of a note write_note has just written at that row.
    Result<void> keep_note_counts(int64_t rowid, const records::Note& note);
    // The same for the notes put_new_notes has just written, stamped with the revisions from
    // `first_rev` on in their order: read with one statement, written with a few.
    Result<void> keep_new_note_counts(std::span<const records::Note> notes, int64_t first_rev);

    std::filesystem::path dir_;
    std::unique_ptr<Connection> conn_;
    // The write-ahead log as the open found it (see empty_log_left_behind).
    std::optional<std::array<uint64_t, 2>> log_opened_;
};

} // namespace tesmora::store
