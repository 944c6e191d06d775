// Finding live notes by their folder and their text. The search index names the notes that may hold
// a text; the caller's rule, run on each of them, decides. Without the index (a text too short for
// it, a store without it, a text that very many notes hold and a limit that reading meets soon)
// the notes are read in list order, and reading stops at the limit.
#include "analysis/unicode.h"
#include "store/note_rows.h"
#include "store/revision_counter.h"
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
// with a memory (a store too old to have the column is never given one). A narrow reading selects
// in their places only the columns that come without the texts: SQLite copies every column a
// statement selects out of each row it steps to, and the texts of a note the memory knows are not
// needed.
constexpr int rowid_column = note_column_count;
constexpr int rev_column = note_column_count + 1;

std::string note_columns(const LiveNoteQuery& query, bool narrow)
{
    if (narrow) return "NULL,NULL,NULL,folder,NULL,modified,deleted,NULL,NULL,NULL,rowid,rev";
    return query.memory ? NOTE_COLUMNS ",rowid,rev" : NOTE_COLUMNS ",rowid";
}

// Whether the readings are narrow: when the memory knows about as many notes as the search will
// meet, which is at least its limit. Each note it does not know is then read a second time.
bool narrow_reading(const LiveNoteQuery& query)
{
    return query.memory && query.memory->remembered() >= query.limit;
}

// Steps `by_rowid` (which selects by the rowid in its first parameter) to that row, which the
// caller's read transaction holds: a row it met earlier in the same transaction.
Result<void> step_to_row(Statement& by_rowid, int64_t rowid)
{
    (void)sqlite3_reset(by_rowid.handle()); // its answer repeats the last step's, already read
    if (auto bound = by_rowid.bind(1, rowid); !bound) return fail(bound.error());
    auto row = by_rowid.step();
    if (!row) return fail(row.error());
    if (!*row) return fail("a note row vanished during a read transaction");
    return {};
}

// The row a reading stands on, with every column: the reading's own statement, or for a narrow
// reading the row read again by its rowid, once, when a text is needed.
class WholeRow
{
public:
    static Result<WholeRow> start(Connection& conn, const LiveNoteQuery& query, bool narrow)
    {
        WholeRow whole;
        if (narrow) {
            auto stmt = conn.prepare("SELECT " + note_columns(query, false) + " FROM notes WHERE rowid=?1");
            if (!stmt) return fail(stmt.error());
            whole.by_rowid_.emplace(std::move(*stmt));
        }
        return whole;
    }

    // The reading stands on this row (of the row column's rowid).
    void meet(const Statement& row)
    {
        met_ = &row;
        read_again_ = false;
    }

    Result<const Statement*> get()
    {
        if (!by_rowid_) return met_;
        if (read_again_) return &*by_rowid_;
        auto rowid = met_->integer(rowid_column);
        if (!rowid) return fail(rowid.error());
        if (auto stepped = step_to_row(*by_rowid_, *rowid); !stepped) return fail(stepped.error());
        read_again_ = true;
        return &*by_rowid_;
    }

private:
    const Statement* met_ = nullptr;
    std::optional<Statement> by_rowid_;
    bool read_again_ = false;
};

// A note a reading met: its place in the list, its revision and whether the rule kept it, and
// when kept the note found.
struct Met
{
    WalkedNote walked;
    FoundNote found;
};

// The list's order: the newest first, of the same modified time the highest row first.
bool before_in_list(const WalkedNote& a, const WalkedNote& b)
{
    return a.modified != b.modified ? a.modified > b.modified : a.rowid > b.rowid;
}

bool list_order(const Met& a, const Met& b)
{
    return before_in_list(a.walked, b.walked);
}

// Whether the query's rule keeps the note of a row, tested on the texts SQLite holds. A note whose
// marks confirm passwords goes to keep_confirmed, when set, whole: it is then read into `whole`.
Result<bool> rule_keeps(WholeRow& whole_row, const LiveNoteQuery& query, std::optional<records::Note>& whole)
{
    if (!query.keep_confirmed && !query.keep) return true;
    auto row = whole_row.get();
    if (!row) return fail(row.error());
    if (query.keep_confirmed) {
        auto secrets = (*row)->text_view(9);
        if (!secrets) return fail(secrets.error());
        if (!secrets_of_column(*secrets).yes.empty()) {
            auto note = note_from_row(**row, 0);
            if (!note) return fail(note.error());
            if (!query.keep_confirmed(*note)) return false;
            whole = std::move(*note);
            return true;
        }
    }
    if (!query.keep) return true;
    auto title = (*row)->text_view(1);
    if (!title) return fail(title.error());
    auto body = (*row)->text_view(2);
    if (!body) return fail(body.error());
    return query.keep(*title, *body);
}

// The note of the row `whole_row` stands on, found when the query's rule keeps it (a note the rule
// turns down is not copied, nor one the memory holds). What the memory remembers of the row's
// revision is not tested again: its texts are not read. The row, the modified time and the
// revision are integers in every row (the table's own types), read without a check.
Result<Met> note_met(const Statement& row, const LiveNoteQuery& query, WholeRow& whole_row)
{
    whole_row.meet(row);
    Met met;
    met.walked.rowid = met.found.rowid = sqlite3_column_int64(row.handle(), rowid_column);
    met.walked.modified = sqlite3_column_int64(row.handle(), 5);
    std::optional<records::Note> whole;
    if (query.memory) {
        const int64_t rev = sqlite3_column_int64(row.handle(), rev_column);
        met.walked.rev = met.found.rev = rev;
        std::optional<bool> keeps;
        if (rev > 0 && query.memory->remembered() > 0) keeps = query.memory->kept(met.found.rowid, rev);
        if (!keeps) {
            auto tested = rule_keeps(whole_row, query, whole);
            if (!tested) return fail(tested.error());
            keeps = *tested;
            if (rev > 0) query.memory->remember(met.found.rowid, rev, *keeps);
        }
        met.walked.kept = *keeps;
        if (!*keeps || (rev > 0 && query.memory->holds(met.found.rowid, rev))) return met;
    } else {
        auto keeps = rule_keeps(whole_row, query, whole);
        if (!keeps) return fail(keeps.error());
        met.walked.kept = *keeps;
        if (!*keeps) return met;
    }
    if (!whole) {
        auto full = whole_row.get();
        if (!full) return fail(full.error());
        auto note = note_from_row(**full, 0);
        if (!note) return fail(note.error());
        whole = std::move(*note);
    }
    met.found.note = std::move(whole);
    return met;
}

// The note in that row when it is live and in the query's folder, as note_met meets it; none when
// the row holds no such note. `read` selects the columns of the query by rowid.
Result<std::optional<Met>> live_note_at(Statement& read, int64_t rowid, const LiveNoteQuery& query,
                                        WholeRow& whole_row)
{
    if (auto bound = read.bind(1, rowid); !bound) return fail(bound.error());
    auto row = read.step();
    if (!row) return fail(row.error());
    std::optional<Met> met;
    if (*row) {
        auto deleted = read.integer(6);
        if (!deleted) return fail(deleted.error());
        auto folder = read.text_view(3);
        if (!folder) return fail(folder.error());
        if (*deleted == 0 && (!query.folder || folder_holds(*query.folder, *folder))) {
            auto found = note_met(read, query, whole_row);
            if (!found) return fail(found.error());
            met = std::move(*found);
        }
    }
    // Its answer repeats the last step's, already read.
    (void)sqlite3_reset(read.handle());
    return met;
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
    // From the head of the list, or from the note after `after`.
    static Result<ListOrderReading> start(Connection& conn, const LiveNoteQuery& query,
                                          const std::optional<WalkedNote>& after = std::nullopt)
    {
        const bool narrow = narrow_reading(query);
        auto whole_row = WholeRow::start(conn, query, narrow);
        if (!whole_row) return fail(whole_row.error());
        std::string sql = "SELECT " + note_columns(query, narrow) + " FROM notes WHERE +deleted=0";
        if (query.folder)
            sql +=
                " AND (folder=?1 OR substr(CAST(folder AS BLOB),1,length(CAST(?1 AS BLOB))+1)=CAST(?1||'/' "
                "AS BLOB))";
        if (after) sql += " AND (modified<?2 OR (modified=?2 AND rowid<?3))";
        sql += " ORDER BY modified DESC, rowid DESC";
        auto stmt = conn.prepare(sql);
        if (!stmt) return fail(stmt.error());
        if (query.folder) {
            if (auto bound = stmt->bind(1, *query.folder); !bound) return fail(bound.error());
        }
        if (after) {
            if (auto bound = stmt->bind(2, after->modified); !bound) return fail(bound.error());
            if (auto bound = stmt->bind(3, after->rowid); !bound) return fail(bound.error());
        }
        return ListOrderReading(std::move(*stmt), std::move(*whole_row));
    }

    // Reads on until `out` holds the limit's number of notes, the notes end, or `rows` more rows
    // have been read; says whether the notes ended. With `walked` (and a memory), each note met
    // is added to it.
    Result<bool> read(const LiveNoteQuery& query, std::vector<FoundNote>& out, std::size_t rows,
                      std::vector<WalkedNote>* walked = nullptr)
    {
        for (std::size_t read = 0; read < rows && out.size() < query.limit; ++read) {
            auto row = stmt_.step();
            if (!row) return fail(row.error());
            if (!*row) return true;
            ++rows_read_;
            auto met = note_met(stmt_, query, whole_row_);
            if (!met) return fail(met.error());
            if (walked) walked->push_back(met->walked);
            if (met->walked.kept) out.push_back(std::move(met->found));
        }
        return false;
    }

    std::size_t rows_read() const { return rows_read_; }

private:
    ListOrderReading(Statement stmt, WholeRow whole_row)
        : stmt_(std::move(stmt)), whole_row_(std::move(whole_row))
    {
    }
    Statement stmt_;
    WholeRow whole_row_;
    std::size_t rows_read_ = 0;
};

// The revision counter and the schema version of the snapshot a read transaction reads.
struct StoreState
{
    int64_t revision = 0;
    int64_t schema_version = 0;
};

// None when either cannot be read: the search then remembers no walk. The counter is read as the
// writers read it when they take the next revisions, so that every note written since has one above.
std::optional<StoreState> store_state(Connection& conn)
{
    StoreState state;
    auto counter = revision_counter(conn);
    if (!counter) return std::nullopt;
    state.revision = *counter;
    auto version = conn.prepare("PRAGMA schema_version");
    if (!version) return std::nullopt;
    auto version_row = version->step();
    if (!version_row || !*version_row) return std::nullopt;
    state.schema_version = sqlite3_column_int64(version->handle(), 0);
    return state;
}

// Keeps the walk as the memory's, when each note met has a revision (a note of 0 could change
// places with another without either being written, by a VACUUM that numbers the rows again).
void remember_walk(const LiveNoteQuery& query, const StoreState& state, std::vector<WalkedNote> walked,
                   bool to_the_end)
{
    if (std::any_of(walked.begin(), walked.end(), [](const WalkedNote& met) { return met.rev <= 0; })) return;
    query.memory->remember_walk({.revision = state.revision,
                                 .schema_version = state.schema_version,
                                 .notes = std::move(walked),
                                 .to_the_end = to_the_end});
}

// The search answered from the memory's last walk and the notes written since: these are read and
// decided again and put in their places, the others keep theirs and what the rule said of them,
// and past the end of the walk the list is read on. None when the walk cannot be used (the schema
// changed, the counter went back) or when so many notes were written since that reading the list
// costs less.
Result<std::optional<std::vector<FoundNote>>> replay_walk(Connection& conn, const LiveNoteQuery& query,
                                                          const RememberedWalk& walk, const StoreState& state)
{
    using Replayed = std::optional<std::vector<FoundNote>>;
    if (state.schema_version != walk.schema_version || state.revision < walk.revision) return Replayed();
    if (!walk.to_the_end && walk.notes.empty()) return Replayed();

    // The notes written since, by the index of revisions.
    std::vector<int64_t> written;
    if (state.revision > walk.revision) {
        const std::size_t most = walk.notes.size() / 2 + 64;
        auto stmt = conn.prepare("SELECT rowid FROM notes WHERE rev>?1 LIMIT ?2");
        if (!stmt) return fail(stmt.error());
        if (auto bound = stmt->bind(1, walk.revision); !bound) return fail(bound.error());
        if (auto bound = stmt->bind(2, static_cast<int64_t>(most) + 1); !bound) return fail(bound.error());
        for (;;) {
            auto row = stmt->step();
            if (!row) return fail(row.error());
            if (!*row) break;
            written.push_back(sqlite3_column_int64(stmt->handle(), 0));
        }
        if (written.size() > most) return Replayed();
        std::sort(written.begin(), written.end());
    }
    const auto was_written = [&written](int64_t rowid) {
        return std::binary_search(written.begin(), written.end(), rowid);
    };

    // Each read whole and decided; those that now lie past the end of the walk are met by reading on.
    struct Placed
    {
        WalkedNote met;
        std::optional<FoundNote> found;
    };
    std::vector<Placed> fresh;
    {
        auto read = conn.prepare("SELECT " + note_columns(query, false) + " FROM notes WHERE rowid=?1");
        if (!read) return fail(read.error());
        auto whole_row = WholeRow::start(conn, query, false);
        if (!whole_row) return fail(whole_row.error());
        for (int64_t rowid : written) {
            auto met = live_note_at(*read, rowid, query, *whole_row);
            if (!met) return fail(met.error());
            if (!*met) continue;
            if (!walk.to_the_end && before_in_list(walk.notes.back(), (*met)->walked)) continue;
            Placed placed{.met = (*met)->walked};
            if (placed.met.kept) placed.found = std::move((*met)->found);
            fresh.push_back(std::move(placed));
        }
    }
    std::sort(fresh.begin(), fresh.end(),
              [](const Placed& a, const Placed& b) { return before_in_list(a.met, b.met); });

    // The walk as it now stands, in list order, and the notes it keeps up to the limit.
    std::vector<FoundNote> out;
    std::vector<WalkedNote> walked;
    walked.reserve(walk.notes.size() + fresh.size());
    auto whole = conn.prepare("SELECT " NOTE_COLUMNS " FROM notes WHERE rowid=?1");
    if (!whole) return fail(whole.error());
    const auto take = [&](const WalkedNote& met, std::optional<FoundNote> found) -> Result<void> {
        walked.push_back(met);
        if (!met.kept || out.size() == query.limit) return {};
        if (found) {
            out.push_back(std::move(*found));
            return {};
        }
        FoundNote kept{.rowid = met.rowid, .rev = met.rev};
        if (!query.memory->holds(met.rowid, met.rev)) {
            if (auto stepped = step_to_row(*whole, met.rowid); !stepped) return fail(stepped.error());
            auto note = note_from_row(*whole, 0);
            if (!note) return fail(note.error());
            kept.note = std::move(*note);
        }
        out.push_back(std::move(kept));
        return {};
    };
    auto next_fresh = fresh.begin();
    for (const WalkedNote& met : walk.notes) {
        if (was_written(met.rowid)) continue;
        for (; next_fresh != fresh.end() && before_in_list(next_fresh->met, met); ++next_fresh) {
            if (auto taken = take(next_fresh->met, std::move(next_fresh->found)); !taken)
                return fail(taken.error());
        }
        if (auto taken = take(met, std::nullopt); !taken) return fail(taken.error());
    }
    for (; next_fresh != fresh.end(); ++next_fresh) {
        if (auto taken = take(next_fresh->met, std::move(next_fresh->found)); !taken)
            return fail(taken.error());
    }

    bool to_the_end = walk.to_the_end;
    if (out.size() < query.limit && !to_the_end) {
        auto reading = ListOrderReading::start(conn, query, walk.notes.back());
        if (!reading) return fail(reading.error());
        auto ended = reading->read(query, out, std::numeric_limits<std::size_t>::max(), &walked);
        if (!ended) return fail(ended.error());
        to_the_end = *ended;
    }
    remember_walk(query, state, std::move(walked), to_the_end);
    return Replayed(std::move(out));
}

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
    // With a memory, the walk it remembers answers when it can, and a walk of the list from its
    // head is remembered for the next search.
    const std::optional<StoreState> state = query.memory ? store_state(conn) : std::nullopt;
    if (state && query.memory->walk()) {
        auto replayed = replay_walk(conn, query, *query.memory->walk(), *state);
        if (!replayed) return fail(replayed.error());
        if (*replayed) return std::move(**replayed);
    }
    std::vector<WalkedNote> walked;
    std::vector<WalkedNote>* const walking = state ? &walked : nullptr;
    const auto walked_all = [&](bool to_the_end) {
        if (state) remember_walk(query, *state, std::move(walked), to_the_end);
    };
    const auto expression = match_expression(query);
    if (expression) {
        auto reading = ListOrderReading::start(conn, query);
        if (!reading) return fail(reading.error());
        auto ended = reading->read(query, out, head_rows, walking);
        if (!ended) return fail(ended.error());
        if (*ended || out.size() == query.limit) {
            walked_all(*ended);
            return out;
        }
        if (out.size() * kept_share_of_head >= reading->rows_read()) {
            auto rest = reading->read(query, out, std::numeric_limits<std::size_t>::max(), walking);
            if (!rest) return fail(rest.error());
            walked_all(*rest);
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
        const bool narrow = narrow_reading(query);
        auto read = conn.prepare("SELECT " + note_columns(query, narrow) + " FROM notes WHERE rowid=?1");
        if (!read) return fail(read.error());
        auto whole_row = WholeRow::start(conn, query, narrow);
        if (!whole_row) return fail(whole_row.error());
        // The note of a candidate's row when it passes.
        auto load = [&](int64_t rowid) -> Result<std::optional<Met>> {
            auto met = live_note_at(*read, rowid, query, *whole_row);
            if (!met) return fail(met.error());
            if (*met && !(*met)->walked.kept) met->reset();
            return met;
        };
        if (read_all_candidates(candidates->size(), notes, query.limit)) {
            std::vector<Met> found;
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
    walked.clear();
    auto read = reading->read(query, out, std::numeric_limits<std::size_t>::max(), walking);
    if (!read) return fail(read.error());
    walked_all(*read);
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
    copied.memory = nullptr;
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
                                                       const MaskTexts& mask, SearchMemory& memory) const
{
    const std::string needle = analysis::to_lower(query);
    LiveNoteQuery selection = search_query(needle, limit, mask);
    selection.memory = &memory;
    return find_live_note_rows(selection);
}

} // namespace tesmora::store
