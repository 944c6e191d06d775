#include "analysis/hashtags.h"
#include "records/note_limits.h"
#include "records/records_json.h"
#include "store/note_rows.h"
#include "store/sqlite.h"
#include "store/statement_rows.h"
#include "store/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <unordered_map>

namespace tesmora::store {

namespace {

constexpr const char* upsert_note_sql =
    "INSERT INTO notes(id,title,body,folder,created,modified,deleted,pinned,source,secrets,rev)\n"
    "             VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)\n"
    "             ON CONFLICT(id) DO UPDATE SET title=excluded.title, body=excluded.body, "
    "folder=excluded.folder,\n"
    "               created=excluded.created, modified=excluded.modified, deleted=excluded.deleted,\n"
    "               pinned=excluded.pinned, source=excluded.source, secrets=excluded.secrets, "
    "rev=excluded.rev\n"
    "             RETURNING rowid";

// A note that comes in larger than the limit is refused before anything is written. Trashing,
// restoring and purging write back what the store holds, or less, and need no check.
Result<void> within_size_limit(const records::Note& note)
{
    const std::size_t bytes = note.title.size() + note.body.size();
    if (bytes > records::max_note_bytes) return fail(records::note_too_large_message(bytes));
    return {};
}

int64_t deleted_code(const records::Note& note)
{
    return note.purged ? 2 : note.deleted ? 1 : 0;
}

constexpr std::size_t note_parameters = 11;

// Rows of one statement of put_new_notes: as many as the connection takes parameters for, up to an
// import's batch. Fewer rows to a statement cost more: at 90 rows the index wrote more segments and
// a 10,000-note import took twice as long as at 500.
std::size_t notes_per_statement(sqlite3* db)
{
    const int parameters = sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    const std::size_t rows = parameters > 0 ? static_cast<std::size_t>(parameters) / note_parameters : 1;
    return std::clamp<std::size_t>(rows, 1, 2000);
}

// The INSERT of put_new_notes for `rows` rows, each its revision stamped in the row itself.
std::string insert_notes_sql(std::size_t rows)
{
    std::string sql =
        "INSERT INTO notes(id,title,body,folder,created,modified,deleted,pinned,source,secrets,rev) "
        "VALUES ";
    for (std::size_t row = 0; row < rows; ++row) {
        sql += row == 0 ? "(" : ",(";
        // Plain "?": a numbered parameter is checked against every one before it when prepared.
        for (std::size_t column = 0; column < note_parameters; ++column)
            sql += column == 0 ? "?" : ",?";
        sql += ')';
    }
    sql += " ON CONFLICT(id) DO UPDATE SET title=excluded.title, body=excluded.body, folder=excluded.folder, "
           "created=excluded.created, modified=excluded.modified, deleted=excluded.deleted, "
           "pinned=excluded.pinned, source=excluded.source, secrets=excluded.secrets, rev=excluded.rev";
    return sql;
}

Result<void> bind_note_row(Statement& stmt, int first, const records::Note& note, int64_t rev)
{
    Result<void> bound = stmt.bind(first, note.id);
    if (bound) bound = stmt.bind(first + 1, note.title);
    if (bound) bound = stmt.bind(first + 2, note.body);
    if (bound) bound = stmt.bind(first + 3, note.folder);
    if (bound) bound = stmt.bind(first + 4, note.created);
    if (bound) bound = stmt.bind(first + 5, note.modified);
    if (bound) bound = stmt.bind(first + 6, deleted_code(note));
    if (bound) bound = stmt.bind(first + 7, int64_t{note.pinned ? 1 : 0});
    if (bound) bound = stmt.bind(first + 8, note.source);
    if (bound) bound = stmt.bind(first + 9, records::secrets_column(note.secrets));
    if (bound) bound = stmt.bind(first + 10, rev);
    return bound;
}

Result<std::optional<records::Note>> first_note(Statement& stmt)
{
    auto row = stmt.step();
    if (!row) return fail(row.error());
    if (!*row) return std::optional<records::Note>();
    auto note = note_from_row(stmt, 0);
    if (!note) return fail(note.error());
    return std::optional<records::Note>(std::move(*note));
}

Result<std::vector<records::Note>> all_notes(Statement& stmt)
{
    return rows_of(stmt, [](const Statement& row) { return note_from_row(row, 0); });
}

} // namespace

// One write statement for the note and its revision: every write statement of a transaction asks
// the search index for a savepoint, and the first after a change of the text makes it write what it
// holds back. The row of counts follows, in the same transaction (see keep_note_counts).
Result<void> Store::write_note(const records::Note& note)
{
    auto rev = take_rev();
    if (!rev) return fail(rev.error());
    auto stmt = conn_->prepare(upsert_note_sql);
    if (!stmt) return fail(stmt.error());
    if (auto bound = bind_note_row(*stmt, 1, note, *rev); !bound) return bound;
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) return fail("the note just written is missing");
    const int64_t rowid = sqlite3_column_int64(stmt->handle(), 0);
    if (auto done = stmt->run(); !done) return done;
    return keep_note_counts(rowid, note);
}

Result<void> Store::put_note(const records::Note& note)
{
    if (auto fits = within_size_limit(note); !fits) return fits;
    auto tx = WriteTransaction::begin(*conn_);
    if (!tx) return fail(tx.error());
    if (auto done = write_note(note); !done) return done;
    return tx->commit();
}

// The search index's triggers add each note's text to the index's pending data; SQLite asks the
// index for a savepoint at each later statement of the transaction, and the index then writes what
// is pending as a segment of its own. One statement writes the rows of many notes, so that the
// index writes one segment for each such statement (at the first counts' row after it) instead of
// one for each note.
Result<void> Store::put_new_notes(std::span<const records::Note> notes)
{
    if (notes.empty()) return {};
    for (const records::Note& note : notes) {
        if (auto fits = within_size_limit(note); !fits) return fits;
    }
    auto tx = WriteTransaction::begin(*conn_);
    if (!tx) return fail(tx.error());
    auto first_rev = take_revs(static_cast<int64_t>(notes.size()));
    if (!first_rev) return fail(first_rev.error());
    const std::size_t rows = notes_per_statement(connection());
    for (std::size_t from = 0; from < notes.size(); from += rows) {
        const auto part = notes.subspan(from, std::min(rows, notes.size() - from));
        auto stmt = conn_->prepare(insert_notes_sql(part.size()));
        if (!stmt) return fail(stmt.error());
        for (std::size_t row = 0; row < part.size(); ++row) {
            const int64_t rev = *first_rev + static_cast<int64_t>(from + row);
            if (auto bound =
                    bind_note_row(*stmt, static_cast<int>(row * note_parameters + 1), part[row], rev);
                !bound)
                return bound;
        }
        if (auto done = stmt->run(); !done) return done;
    }
    if (auto done = keep_new_note_counts(notes, *first_rev); !done) return done;
    return tx->commit();
}

Result<void> Store::save_note(records::Note& note)
{
    records::Note saved = note;
    saved.modified = touched(note.modified);
    if (auto done = put_note(saved); !done) return done;
    note.modified = saved.modified;
    return {};
}

Result<std::optional<records::Note>> Store::get_note(std::string_view id) const
{
    auto stmt = conn_->prepare("SELECT " NOTE_COLUMNS " FROM notes WHERE id=?1");
    if (!stmt) return fail(stmt.error());
    if (auto bound = stmt->bind(1, id); !bound) return fail(bound.error());
    return first_note(*stmt);
}

Result<std::optional<records::Note>> Store::note_by_source(std::string_view source) const
{
    auto stmt = conn_->prepare("SELECT " NOTE_COLUMNS " FROM notes WHERE source=?1 AND source<>''");
    if (!stmt) return fail(stmt.error());
    if (auto bound = stmt->bind(1, source); !bound) return fail(bound.error());
    return first_note(*stmt);
}

// Notes of the same modified time come newest row first, in every list of notes: that is the
// order of the modified index read backwards, so no sort is needed for it. The "+" keeps SQLite
// from choosing the list heads' index for `deleted` instead, which would sort every live note.
constexpr const char* live_notes_sql =
    "SELECT " NOTE_COLUMNS " FROM notes WHERE +deleted=0 ORDER BY modified DESC, rowid DESC";
constexpr const char* trashed_notes_sql =
    "SELECT " NOTE_COLUMNS " FROM notes WHERE deleted=1 ORDER BY modified DESC, rowid DESC";

// The live notes read in the table's own order, which passes over its pages one after the other,
// then put in list order: read through the modified index, every row is looked up on its own,
// which costs more than sorting them.
constexpr const char* live_rows_sql = "SELECT rowid," NOTE_COLUMNS " FROM notes WHERE +deleted=0";

Result<std::vector<records::Note>> Store::live_notes() const
{
    // Room for every row at once: a list that grows moves every note it holds each time.
    std::size_t rows = 0;
    if (auto highest = highest_note_rowid(); highest && *highest > 0)
        rows = static_cast<std::size_t>(std::min<int64_t>(*highest, int64_t{1} << 22));
    auto stmt = conn_->prepare(live_rows_sql);
    if (!stmt) return fail(stmt.error());
    struct Place
    {
        int64_t modified = 0;
        int64_t rowid = 0;
        std::size_t at = 0;
    };
    std::vector<records::Note> notes;
    std::vector<Place> places;
    notes.reserve(rows);
    places.reserve(rows);
    for (;;) {
        auto row = stmt->step();
        if (!row) return fail(row.error());
        if (!*row) break;
        records::Note& note = notes.emplace_back();
        if (auto read = read_note_row(*stmt, 1, note); !read) return fail(read.error());
        places.push_back(Place{note.modified, sqlite3_column_int64(stmt->handle(), 0), notes.size() - 1});
    }
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.rowid > b.rowid;
    });
    // Put in list order where they are, one cycle of the order after the other: each note moves
    // about once.
    for (std::size_t start = 0; start < places.size(); ++start) {
        if (places[start].at == start) continue;
        records::Note held = std::move(notes[start]);
        std::size_t to = start;
        for (;;) {
            const std::size_t from = places[to].at;
            places[to].at = to;
            if (from == start) {
                notes[to] = std::move(held);
                break;
            }
            notes[to] = std::move(notes[from]);
            to = from;
        }
    }
    return notes;
}

Result<std::vector<records::Note>> Store::trashed_notes() const
{
    auto stmt = conn_->prepare(trashed_notes_sql);
    if (!stmt) return fail(stmt.error());
    return all_notes(*stmt);
}

Result<void> Store::visit_notes(bool trashed,
                                const std::function<Result<void>(const records::Note&)>& visit) const
{
    auto stmt = conn_->prepare(trashed ? trashed_notes_sql : live_notes_sql);
    if (!stmt) return fail(stmt.error());
    for (;;) {
        auto row = stmt->step();
        if (!row) return fail(row.error());
        if (!*row) return {};
        auto note = note_from_row(*stmt, 0);
        if (!note) return fail(note.error());
        if (auto visited = visit(*note); !visited) return visited;
    }
}

// The read-modify-write operations below run in one write transaction: an edit that another
// connection commits between the read and the write can then not be overwritten with stale fields.

Result<void> Store::trash_note(std::string_view id)
{
    auto tx = WriteTransaction::begin(*conn_);
    if (!tx) return fail(tx.error());
    auto note = get_note(id);
    if (!note) return fail(note.error());
    if (!*note) return {};
    (*note)->deleted = true;
    (*note)->modified = touched((*note)->modified);
    if (auto done = write_note(**note); !done) return done;
    return tx->commit();
}

Result<void> Store::restore_note(std::string_view id)
{
    auto tx = WriteTransaction::begin(*conn_);
    if (!tx) return fail(tx.error());
    auto note = get_note(id);
    if (!note) return fail(note.error());
    if (!*note || (*note)->purged) return {};
    (*note)->deleted = false;
    (*note)->modified = touched((*note)->modified);
    if (auto done = write_note(**note); !done) return done;

    // Every deleted photo of the note comes back, also one deleted before the note went away.
    auto images = images_of_note(id);
    if (!images) return fail(images.error());
    for (auto& image : *images) {
        if (!image.deleted) continue;
        image.deleted = false;
        image.modified = touched(image.modified);
        if (auto done = write_image(image); !done) return done;
    }
    return tx->commit();
}

Result<void> Store::purge_note(std::string_view id)
{
    std::vector<records::ImageInfo> images;
    {
        auto tx = WriteTransaction::begin(*conn_);
        if (!tx) return fail(tx.error());
        auto note = get_note(id);
        if (!note) return fail(note.error());
        if (!*note) return {};
        records::Note& tombstone = **note;
        tombstone.title.clear();
        tombstone.body.clear();
        tombstone.secrets = {};
        tombstone.deleted = true;
        tombstone.purged = true;
        tombstone.modified = touched(tombstone.modified);
        if (auto done = write_note(tombstone); !done) return done;

        auto listed = images_of_note(id);
        if (!listed) return fail(listed.error());
        images = std::move(*listed);
        for (auto& image : images) {
            image.deleted = true;
            image.modified = touched(image.modified);
            if (auto done = write_image(image); !done) return done;
        }
        if (auto done = tx->commit(); !done) return done;
    }
    // The files go once the tombstone is committed; a file that cannot be removed stays behind.
    for (const auto& image : images) {
        std::error_code ignored;
        if (auto shown = image_path(image.id)) std::filesystem::remove(*shown, ignored);
        if (auto original = original_image_path(image.id)) std::filesystem::remove(*original, ignored);
    }
    return {};
}

Result<std::size_t> Store::empty_trash()
{
    auto trashed = trashed_notes();
    if (!trashed) return fail(trashed.error());
    for (const auto& note : *trashed) {
        if (auto done = purge_note(note.id); !done) return fail(done.error());
    }
    return trashed->size();
}

Result<bool> Store::merge_note(const records::Note& note)
{
    if (auto fits = within_size_limit(note); !fits) return fail(fits.error());
    auto tx = WriteTransaction::begin(*conn_);
    if (!tx) return fail(tx.error());
    auto local = get_note(note.id);
    if (!local) return fail(local.error());
    if (*local && (*local)->modified >= note.modified) return false;
    if (auto done = write_note(note); !done) return fail(done.error());
    if (auto done = tx->commit(); !done) return fail(done.error());
    return true;
}

Result<std::vector<std::pair<int64_t, records::Note>>> Store::notes_since(int64_t since, int64_t limit) const
{
    auto stmt = conn_->prepare("SELECT rev," NOTE_COLUMNS " FROM notes WHERE rev>?1 ORDER BY rev LIMIT ?2");
    if (!stmt) return fail(stmt.error());
    Result<void> bound = stmt->bind(1, since);
    if (bound) bound = stmt->bind(2, limit);
    if (!bound) return fail(bound.error());
    return rows_of(*stmt, [](const Statement& row) -> Result<std::pair<int64_t, records::Note>> {
        auto rev = row.integer(0);
        if (!rev) return fail(rev.error());
        auto note = note_from_row(row, 1);
        if (!note) return fail(note.error());
        return std::pair(*rev, std::move(*note));
    });
}

Result<void>
Store::visit_live_texts(const std::function<void(std::string_view, std::string_view)>& visit) const
{
    // One pass over the table (the "+": see live_notes).
    auto stmt = conn_->prepare("SELECT title,body FROM notes WHERE +deleted=0");
    if (!stmt) return fail(stmt.error());
    for (;;) {
        auto row = stmt->step();
        if (!row) return fail(row.error());
        if (!*row) return {};
        auto title = stmt->text_view(0);
        if (!title) return fail(title.error());
        auto body = stmt->text_view(1);
        if (!body) return fail(body.error());
        visit(*title, *body);
    }
}

Result<std::vector<records::TagCount>> Store::hashtag_counts() const
{
    std::unordered_map<std::string, std::size_t> counts;
    auto visited = visit_live_texts([&counts](std::string_view title, std::string_view body) {
        for (const auto& tag : analysis::title_and_body_hashtags(title, body))
            ++counts[tag];
    });
    if (!visited) return fail(visited.error());
    std::vector<records::TagCount> out;
    out.reserve(counts.size());
    for (auto& [tag, count] : counts)
        out.push_back(records::TagCount{tag, count});
    sort_tag_counts(out);
    return out;
}

Result<std::vector<std::pair<std::string, std::size_t>>> Store::live_folder_counts() const
{
    // BINARY collation compares bytes: the empty text first, capitals before small letters. One pass
    // over the table (the "+": see live_notes).
    auto stmt =
        conn_->prepare("SELECT folder, count(*) FROM notes WHERE +deleted=0 GROUP BY folder ORDER BY folder");
    if (!stmt) return fail(stmt.error());
    return rows_of(*stmt, [](const Statement& row) -> Result<std::pair<std::string, std::size_t>> {
        auto folder = row.text(0);
        if (!folder) return fail(folder.error());
        auto count = row.integer(1);
        if (!count) return fail(count.error());
        return std::pair(std::move(*folder), static_cast<std::size_t>(*count));
    });
}

void sort_tag_counts(std::vector<records::TagCount>& counts)
{
    std::sort(counts.begin(), counts.end(), [](const records::TagCount& a, const records::TagCount& b) {
        return a.count != b.count ? a.count > b.count : a.tag < b.tag;
    });
}

} // namespace tesmora::store
