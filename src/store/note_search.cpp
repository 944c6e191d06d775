// Finding live notes by their folder and their text. The search index names the notes that may hold
// a text; the caller's rule, run on each of them, decides. Without the index (a text too short for
// it, a store without it, a text that very many notes hold and a limit that reading meets soon)
// the notes are read in list order, and reading stops at the limit.
#include "analysis/unicode.h"
#include "store/note_rows.h"
#include "store/search_index.h"
#include "store/sqlite.h"
#include "store/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace tesmora::store {

namespace {

bool folder_holds(std::string_view path, std::string_view folder)
{
    return folder == path ||
           (folder.size() > path.size() && folder.starts_with(path) && folder[path.size()] == '/');
}

// Up to this many candidates may be read one by one and sorted; more are met by walking the
// modified index, which gives them in list order and stops at the limit.
constexpr std::size_t few_candidates = 4096;
// Reading a candidate costs about as much as this many steps of that walk.
constexpr double walked_rows_per_note = 16;
// Past this many, and past a quarter of the notes, the index may be given up on: a text that so
// many notes may hold is found by reading the notes in list order, which stops at the limit after a
// few of them. Below a quarter, the index's candidates are kept even when there are many: the
// index keeps no positions, so that a text of several common words lets through many notes that
// hold its trigrams apart, and reading only those is cheaper than reading every note.
constexpr std::size_t many_candidates = 8192;
constexpr int64_t share_of_notes = 4;
// Reading a note costs about as much as this many rows of the index, its pages read from the system
// as on a first search: a limit that reading in list order would meet only after many notes the
// index turns down keeps the index asked to its end.
constexpr double note_per_index_row = 32;

// Whether the index is given up on, `found` candidates in the rows up to `last` (it gives them in
// order): reading in list order meets the limit after about limit / share notes, and asking the
// index to its end spares the reading of the notes on the way that are no candidates.
bool index_no_longer_pays(std::size_t found, int64_t last, int64_t notes, std::size_t limit)
{
    if (std::cmp_less_equal(found, std::max<int64_t>(many_candidates, notes / share_of_notes))) return false;
    const double share =
        std::min(1.0, static_cast<double>(found) / static_cast<double>(std::max<int64_t>(last, 1)));
    return share * share * static_cast<double>(notes) >=
           (1 - share) * static_cast<double>(limit) * note_per_index_row;
}

// Whether the candidates are read all and sorted rather than met in list order: the walk passes
// over the notes that are none to meet the limit's number, reading them all reads those past it.
bool read_all_candidates(std::size_t candidates, int64_t notes, std::size_t limit)
{
    if (candidates > few_candidates) return false;
    if (candidates <= limit) return true;
    const double walked =
        static_cast<double>(limit) * static_cast<double>(notes) / static_cast<double>(candidates);
    return static_cast<double>(candidates - limit) * walked_rows_per_note <= walked;
}

// The index does not tell the title from the body: a text the body must hold is asked for in
// either, and the caller's rule reads the body.
std::optional<std::string> match_expression(const LiveNoteQuery& query)
{
    std::optional<std::string> text, body;
    if (query.text) text = search_match_expression(*query.text);
    if (query.body_text) body = search_match_expression(*query.body_text);
    if (text && body) return *text + " AND " + *body;
    return text ? text : body;
}

// Every reading here selects NOTE_COLUMNS, then the row, then the revision when the query asks
// about held notes (a store too old to have the column is never asked).
constexpr int rowid_column = note_column_count;
constexpr int rev_column = note_column_count + 1;

std::string note_columns(const LiveNoteQuery& query)
{
    return query.held ? NOTE_COLUMNS ",rowid,rev" : NOTE_COLUMNS ",rowid";
}

// A kept note and its modified time, by which candidates read out of order are sorted.
struct Kept
{
    FoundNote found;
    int64_t modified = 0;
};

bool list_order(const Kept& a, const Kept& b)
{
    return a.modified != b.modified ? a.modified > b.modified : a.found.rowid > b.found.rowid;
}

// The note of a row when the query's rule keeps it, tested on the texts SQLite holds (a note the
// rule turns down is not copied, nor one the caller holds); none when it does not. A note whose
// marks confirm passwords goes to keep_confirmed, when set, whole.
Result<std::optional<Kept>> note_if_kept(const Statement& row, const LiveNoteQuery& query)
{
    std::optional<records::Note> whole;
    if (query.keep_confirmed) {
        auto secrets = row.text_view(9);
        if (!secrets) return fail(secrets.error());
        if (!secrets_of_column(*secrets).yes.empty()) {
            auto note = note_from_row(row, 0);
            if (!note) return fail(note.error());
            if (!query.keep_confirmed(*note)) return std::optional<Kept>();
            whole = std::move(*note);
        }
    }
    if (!whole && query.keep) {
        auto title = row.text_view(1);
        if (!title) return fail(title.error());
        auto body = row.text_view(2);
        if (!body) return fail(body.error());
        if (!query.keep(*title, *body)) return std::optional<Kept>();
    }
    Kept kept;
    auto rowid = row.integer(rowid_column);
    if (!rowid) return fail(rowid.error());
    kept.found.rowid = *rowid;
    auto modified = row.integer(5);
    if (!modified) return fail(modified.error());
    kept.modified = *modified;
    if (query.held) {
        auto rev = row.integer(rev_column);
        if (!rev) return fail(rev.error());
        kept.found.rev = *rev;
        auto id = row.text_view(0);
        if (!id) return fail(id.error());
        if (query.held(*rowid, *id, *rev)) return std::optional<Kept>(std::move(kept));
    }
    if (!whole) {
        auto note = note_from_row(row, 0);
        if (!note) return fail(note.error());
        whole = std::move(*note);
    }
    kept.found.note = std::move(whole);
    return std::optional<Kept>(std::move(kept));
}

} // namespace

Result<std::optional<std::vector<std::string>>> Store::search_candidates(std::string_view lowered,
                                                                         std::size_t at_most) const
{
    const auto expression = search_match_expression(lowered);
    if (!expression) return std::optional<std::vector<std::string>>();
    // The rows first, as the index gives them and no more than one past the bound: a text most
    // notes hold is given up on before the notes are read.
    auto stmt = conn_->prepare(std::string("SELECT rowid FROM ") + search_index_table + " WHERE " +
                               search_index_table + " MATCH ?1 LIMIT ?2");
    // A store without the index (or an index that cannot read the expression): every note may.
    if (!stmt) return std::optional<std::vector<std::string>>();
    if (auto bound = stmt->bind(1, *expression); !bound) return fail(bound.error());
    const auto limit = at_most < static_cast<std::size_t>(std::numeric_limits<int64_t>::max())
                           ? static_cast<int64_t>(at_most) + 1
                           : int64_t{-1};
    if (auto bound = stmt->bind(2, limit); !bound) return fail(bound.error());
    std::vector<int64_t> rowids;
    for (;;) {
        auto row = stmt->step();
        if (!row) return std::optional<std::vector<std::string>>();
        if (!*row) break;
        rowids.push_back(sqlite3_column_int64(stmt->handle(), 0));
    }
    if (rowids.size() > at_most) return std::optional<std::vector<std::string>>();

    auto read = conn_->prepare("SELECT id FROM notes WHERE rowid=?1 AND deleted=0");
    if (!read) return fail(read.error());
    std::vector<std::string> ids;
    ids.reserve(rowids.size());
    for (int64_t rowid : rowids) {
        if (auto bound = read->bind(1, rowid); !bound) return fail(bound.error());
        auto row = read->step();
        if (!row) return fail(row.error());
        if (*row) {
            auto id = read->text(0);
            if (!id) return fail(id.error());
            ids.push_back(std::move(*id));
        }
        // Its answer repeats the last step's, already read.
        (void)sqlite3_reset(read->handle());
    }
    return std::optional<std::vector<std::string>>(std::move(ids));
}

namespace {

// The live notes in list order, each tested on the texts SQLite holds, only the kept ones copied.
// In the modified index's order, not the list heads' index (see Store::live_notes), so that a limit
// stops the reading.
class ListOrderReading
{
public:
    static Result<ListOrderReading> start(Connection& conn, const LiveNoteQuery& query)
    {
        std::string sql = "SELECT " + note_columns(query) + " FROM notes WHERE +deleted=0";
        if (query.folder)
            sql +=
                " AND (folder=?1 OR substr(CAST(folder AS BLOB),1,length(CAST(?1 AS BLOB))+1)=CAST(?1||'/' "
                "AS BLOB))";
        sql += " ORDER BY modified DESC, rowid DESC";
        auto stmt = conn.prepare(sql);
        if (!stmt) return fail(stmt.error());
        if (query.folder) {
            if (auto bound = stmt->bind(1, *query.folder); !bound) return fail(bound.error());
        }
        return ListOrderReading(std::move(*stmt));
    }

    // Reads on until `out` holds the limit's number of notes, the notes end, or `rows` more rows
    // have been read; says whether the notes ended.
    Result<bool> read(const LiveNoteQuery& query, std::vector<FoundNote>& out, std::size_t rows)
    {
        for (std::size_t read = 0; read < rows && out.size() < query.limit; ++read) {
            auto row = stmt_.step();
            if (!row) return fail(row.error());
            if (!*row) return true;
            ++rows_read_;
            auto kept = note_if_kept(stmt_, query);
            if (!kept) return fail(kept.error());
            if (*kept) out.push_back(std::move((*kept)->found));
        }
        return false;
    }

    std::size_t rows_read() const { return rows_read_; }

private:
    explicit ListOrderReading(Statement stmt) : stmt_(std::move(stmt)) {}
    Statement stmt_;
    std::size_t rows_read_ = 0;
};

// The head of the list is read before the index is asked: when many of its notes hold the text,
// the text is one that most notes hold, and reading on in list order meets the limit after a few
// more, while the index would name most notes. Rows of the head, and the share of them that must
// be kept.
constexpr std::size_t head_rows = 64;
constexpr std::size_t kept_share_of_head = 4;

Result<std::vector<FoundNote>> find_in(Connection& conn, const LiveNoteQuery& query)
{
    std::vector<FoundNote> out;
    if (query.limit == 0) return out;
    const auto expression = match_expression(query);
    if (expression) {
        auto reading = ListOrderReading::start(conn, query);
        if (!reading) return fail(reading.error());
        auto ended = reading->read(query, out, head_rows);
        if (!ended) return fail(ended.error());
        if (*ended || out.size() == query.limit) return out;
        if (out.size() * kept_share_of_head >= reading->rows_read()) {
            if (auto rest = reading->read(query, out, std::numeric_limits<std::size_t>::max()); !rest)
                return fail(rest.error());
            return out;
        }
        out.clear();
    }
    // The candidates of the index, by row.
    std::optional<std::vector<int64_t>> candidates;
    // The highest row stands for the number of notes (rows are given in order, a purge leaves a
    // gap): read from the end of the table, it costs nothing.
    int64_t notes = 0;
    if (expression) {
        if (auto last = conn.prepare("SELECT max(rowid) FROM notes"); last) {
            if (auto row = last->step(); row && *row) notes = sqlite3_column_int64(last->handle(), 0);
        }
        auto stmt = conn.prepare(std::string("SELECT rowid FROM ") + search_index_table + " WHERE " +
                                 search_index_table + " MATCH ?1");
        if (stmt && stmt->bind(1, *expression)) {
            std::vector<int64_t> rowids;
            for (;;) {
                auto row = stmt->step();
                if (!row) break;
                if (!*row) {
                    candidates = std::move(rowids);
                    break;
                }
                const int64_t rowid = sqlite3_column_int64(stmt->handle(), 0);
                rowids.push_back(rowid);
                if (index_no_longer_pays(rowids.size(), rowid, notes, query.limit)) break;
            }
        }
    }

    if (candidates) {
        auto read = conn.prepare("SELECT " + note_columns(query) + " FROM notes WHERE rowid=?1");
        if (!read) return fail(read.error());
        // The note of a candidate's row when it passes.
        auto load = [&](int64_t rowid) -> Result<std::optional<Kept>> {
            if (auto bound = read->bind(1, rowid); !bound) return fail(bound.error());
            auto row = read->step();
            if (!row) return fail(row.error());
            std::optional<Kept> note;
            if (*row) {
                auto deleted = read->integer(6);
                if (!deleted) return fail(deleted.error());
                auto folder = read->text_view(3);
                if (!folder) return fail(folder.error());
                if (*deleted == 0 && (!query.folder || folder_holds(*query.folder, *folder))) {
                    auto kept = note_if_kept(*read, query);
                    if (!kept) return fail(kept.error());
                    note = std::move(*kept);
                }
            }
            // Its answer repeats the last step's, already read.
            (void)sqlite3_reset(read->handle());
            return note;
        };
        if (read_all_candidates(candidates->size(), notes, query.limit)) {
            std::vector<Kept> found;
            for (int64_t rowid : *candidates) {
                auto note = load(rowid);
                if (!note) return fail(note.error());
                if (*note) found.push_back(std::move(**note));
            }
            std::sort(found.begin(), found.end(), list_order);
            for (auto& f : found) {
                if (out.size() == query.limit) break;
                out.push_back(std::move(f.found));
            }
            return out;
        }
        // The index gives its rows in order; sorted all the same, they are looked up by halving.
        if (!std::is_sorted(candidates->begin(), candidates->end()))
            std::sort(candidates->begin(), candidates->end());
        auto walk = conn.prepare("SELECT rowid FROM notes ORDER BY modified DESC, rowid DESC");
        if (!walk) return fail(walk.error());
        while (out.size() < query.limit) {
            auto row = walk->step();
            if (!row) return fail(row.error());
            if (!*row) break;
            const int64_t rowid = sqlite3_column_int64(walk->handle(), 0);
            if (!std::binary_search(candidates->begin(), candidates->end(), rowid)) continue;
            auto note = load(rowid);
            if (!note) return fail(note.error());
            if (*note) out.push_back(std::move((*note)->found));
        }
        return out;
    }

    // No index to ask.
    auto reading = ListOrderReading::start(conn, query);
    if (!reading) return fail(reading.error());
    if (auto read = reading->read(query, out, std::numeric_limits<std::size_t>::max()); !read)
        return fail(read.error());
    return out;
}

} // namespace

Result<std::vector<FoundNote>> Store::find_live_note_rows(const LiveNoteQuery& query) const
{
    // One read transaction for the index and every note: a note read on its own would take the
    // database's read lock and give it back, system calls for each of thousands of candidates.
    Result<std::vector<FoundNote>> found = std::vector<FoundNote>();
    auto read = read_transaction([&]() -> Result<void> {
        found = find_in(*conn_, query);
        if (!found) return fail(found.error());
        return {};
    });
    if (!read) return fail(read.error());
    return found;
}

Result<std::vector<records::Note>> Store::find_live_notes(const LiveNoteQuery& query) const
{
    LiveNoteQuery copied = query;
    copied.held = nullptr;
    auto found = find_live_note_rows(copied);
    if (!found) return fail(found.error());
    std::vector<records::Note> notes;
    notes.reserve(found->size());
    for (auto& f : *found)
        notes.push_back(std::move(*f.note));
    return notes;
}

Result<std::vector<bool>> Store::notes_holding(std::string_view lowered, std::span<const NoteRef> notes) const
{
    std::vector<bool> holding(notes.size(), false);
    auto read = read_transaction([&]() -> Result<void> {
        // The note's texts as SQLite holds them, compared without a copy; found by its row, or by
        // its id when the row holds another note (rows numbered again by a VACUUM). The
        // statements come from the connection's cache, reset as each is dropped.
        const auto holds = [&](const char* sql, auto key,
                               std::string_view id) -> Result<std::optional<bool>> {
            auto stmt = conn_->prepare(sql);
            if (!stmt) return fail(stmt.error());
            if (auto bound = stmt->bind(1, key); !bound) return fail(bound.error());
            auto row = stmt->step();
            if (!row) return fail(row.error());
            if (!*row) return std::optional<bool>();
            auto found_id = stmt->text_view(0);
            if (!found_id) return fail(found_id.error());
            if (*found_id != id) return std::optional<bool>();
            auto title = stmt->text_view(1);
            if (!title) return fail(title.error());
            auto body = stmt->text_view(2);
            if (!body) return fail(body.error());
            return std::optional<bool>(analysis::lowered_contains(*title, lowered) ||
                                       analysis::lowered_contains(*body, lowered));
        };
        for (std::size_t k = 0; k < notes.size(); ++k) {
            auto found = holds("SELECT id,title,body FROM notes WHERE rowid=?1 AND +deleted=0",
                               notes[k].rowid, notes[k].id);
            if (!found) return fail(found.error());
            if (!*found) {
                found = holds("SELECT id,title,body FROM notes WHERE id=?1 AND +deleted=0", notes[k].id,
                              notes[k].id);
                if (!found) return fail(found.error());
            }
            holding[k] = found->value_or(false);
        }
        return {};
    });
    if (!read) return fail(read.error());
    return holding;
}

namespace {

LiveNoteQuery search_query(const std::string& needle, std::size_t limit, const Store::MaskTexts& mask)
{
    LiveNoteQuery selection;
    selection.limit = limit;
    if (needle.empty()) return selection;
    const auto holds = [&needle](std::string_view title, std::string_view body) {
        return analysis::lowered_contains(title, needle) || analysis::lowered_contains(body, needle);
    };
    selection.text = needle;
    selection.keep = holds;
    // A note with confirmed passwords is found by the words around them: the query must be in its
    // texts both as stored (what the index names) and masked, so that a password's characters
    // match nothing, nor its mask.
    if (mask) {
        selection.keep_confirmed = [holds, &mask](const records::Note& note) {
            return holds(note.title, note.body) &&
                   holds(mask(note.title, note.secrets.yes), mask(note.body, note.secrets.yes));
        };
    }
    return selection;
}

} // namespace

Result<std::vector<records::Note>> Store::search_notes(std::string_view query, std::size_t limit,
                                                       const MaskTexts& mask) const
{
    const std::string needle = analysis::to_lower(query);
    return find_live_notes(search_query(needle, limit, mask));
}

Result<std::vector<FoundNote>> Store::search_note_rows(std::string_view query, std::size_t limit,
                                                       const MaskTexts& mask,
                                                       const decltype(LiveNoteQuery::held)& held) const
{
    const std::string needle = analysis::to_lower(query);
    LiveNoteQuery selection = search_query(needle, limit, mask);
    selection.held = held;
    return find_live_note_rows(selection);
}

} // namespace tesmora::store
