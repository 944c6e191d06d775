// The statistics' counts, kept per note (the note_counts table of the schema). Every write of a note
// through the store keeps its row in the same transaction as the text; a count reads only the notes
// that still have none (written by plain SQL, or by a build that kept no counts). A note's row of
// counts is always written in the same write transaction as its text is written or read, so no other
// connection's write can come between and leave counts of an older text.
#include "analysis/lines.h"
#include "analysis/tasks.h"
#include "analysis/words.h"
#include "store/schema.h"
#include "store/sqlite.h"
#include "store/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace tesmora::store {

namespace {

struct NoteCounts
{
    uint64_t words = 0;
    uint64_t tasks = 0;
    uint64_t done = 0;
};

NoteCounts count_note(std::string_view title, std::string_view body)
{
    NoteCounts counts;
    counts.words = analysis::word_count(title) + analysis::word_count(body);
    analysis::for_each_line(body, [&](const analysis::Line& line) {
        if (auto task = analysis::parse_task_line(line.text)) {
            ++counts.tasks;
            if (task->done) ++counts.done;
        }
    });
    return counts;
}

// One note's row of counts.
struct CountsRow
{
    int64_t rowid = 0;
    bool live = false;
    NoteCounts counts;
};

constexpr std::size_t counts_parameters = 5;

// Written many rows to a statement: a statement for each note cost more than counting its text.
Result<void> write_counts(Connection& conn, std::span<const CountsRow> rows)
{
    const int limit = sqlite3_limit(conn.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    const std::size_t per_statement =
        std::clamp<std::size_t>(limit > 0 ? static_cast<std::size_t>(limit) / counts_parameters : 1, 1, 1000);
    for (std::size_t from = 0; from < rows.size(); from += per_statement) {
        const auto part = rows.subspan(from, std::min(per_statement, rows.size() - from));
        std::string sql = "INSERT OR REPLACE INTO note_counts(note,live,words,tasks,done) VALUES (?,?,?,?,?)";
        for (std::size_t row = 1; row < part.size(); ++row)
            sql += ",(?,?,?,?,?)";
        auto write = conn.prepare(sql);
        if (!write) return fail(write.error());
        Result<void> done;
        int at = 1;
        for (const CountsRow& row : part) {
            if (done) done = write->bind(at++, row.rowid);
            if (done) done = write->bind(at++, int64_t{row.live ? 1 : 0});
            if (done) done = write->bind(at++, static_cast<int64_t>(row.counts.words));
            if (done) done = write->bind(at++, static_cast<int64_t>(row.counts.tasks));
            if (done) done = write->bind(at++, static_cast<int64_t>(row.counts.done));
        }
        if (done) done = write->run();
        if (!done) return done;
    }
    return {};
}

bool is_live(const records::Note& note)
{
    return !note.deleted && !note.purged;
}

void count_in(LiveTextCounts& out, const NoteCounts& counts)
{
    ++out.notes;
    out.words += counts.words;
    out.tasks += counts.tasks;
    out.tasks_done += counts.done;
}

// Notes counted and kept per write transaction: each holds the write lock only briefly.
constexpr std::size_t notes_per_transaction = 2000;

// Every row of counts is that of a note (the triggers drop it with its note), so the same number
// of both means that every note has its counts; counting the rows reads only the smallest index.
Result<bool> every_note_counted(Connection& conn)
{
    auto stmt = conn.prepare("SELECT (SELECT count(*) FROM notes) = (SELECT count(*) FROM note_counts)");
    if (!stmt) return fail(stmt.error());
    auto row = stmt->step();
    if (!row) return fail(row.error());
    const bool every = *row && sqlite3_column_int64(stmt->handle(), 0) != 0;
    // Its answer repeats the last step's, already read.
    (void)sqlite3_reset(stmt->handle());
    return every;
}

// Every note of these rows that is still there, with whether it is live, its title and body.
template <typename F> Result<void> visit_rows(Connection& conn, const std::vector<int64_t>& rowids, F&& visit)
{
    auto read = conn.prepare("SELECT deleted, title, body FROM notes WHERE rowid=?1");
    if (!read) return fail(read.error());
    for (int64_t rowid : rowids) {
        if (auto bound = read->bind(1, rowid); !bound) return bound;
        auto row = read->step();
        if (!row) return fail(row.error());
        if (*row) {
            auto title = read->text_view(1);
            if (!title) return fail(title.error());
            auto body = read->text_view(2);
            if (!body) return fail(body.error());
            const bool live = sqlite3_column_int64(read->handle(), 0) == 0;
            if (auto done = visit(rowid, live, count_note(*title, *body)); !done) return done;
        }
        // Its answer repeats the last step's, already read.
        (void)sqlite3_reset(read->handle());
    }
    return {};
}

// The rows of the notes without counts, in row order; read through the smallest index of the notes.
Result<std::vector<int64_t>> uncounted_rows(Connection& conn)
{
    auto stmt = conn.prepare(
        "SELECT rowid FROM notes WHERE NOT EXISTS (SELECT 1 FROM note_counts WHERE note=notes.rowid)");
    if (!stmt) return fail(stmt.error());
    std::vector<int64_t> rowids;
    for (;;) {
        auto row = stmt->step();
        if (!row) return fail(row.error());
        if (!*row) break;
        rowids.push_back(sqlite3_column_int64(stmt->handle(), 0));
    }
    std::sort(rowids.begin(), rowids.end());
    return rowids;
}

} // namespace

Result<void> Store::keep_note_counts(int64_t rowid, const records::Note& note)
{
    // Counted again whether or not the text changed: counting a note costs less than a statement
    // that would tell whether its row is still that of its text.
    const CountsRow counts{rowid, is_live(note), count_note(note.title, note.body)};
    return write_counts(*conn_, std::span(&counts, 1));
}

Result<void> Store::keep_new_note_counts(std::span<const records::Note> notes, int64_t first_rev)
{
    // The notes of the batch that have no row, found by their revisions in one statement.
    auto stmt = conn_->prepare("SELECT notes.rev, notes.rowid FROM notes LEFT JOIN note_counts "
                               "ON note_counts.note=notes.rowid WHERE notes.rev BETWEEN ?1 AND ?2 "
                               "AND note_counts.note IS NULL");
    if (!stmt) return fail(stmt.error());
    Result<void> bound = stmt->bind(1, first_rev);
    if (bound) bound = stmt->bind(2, first_rev + static_cast<int64_t>(notes.size()) - 1);
    if (!bound) return bound;
    std::vector<CountsRow> rows;
    for (;;) {
        auto row = stmt->step();
        if (!row) return fail(row.error());
        if (!*row) break;
        const auto at = static_cast<std::size_t>(sqlite3_column_int64(stmt->handle(), 0) - first_rev);
        if (at >= notes.size()) return fail("a revision outside the notes just written");
        const records::Note& note = notes[at];
        rows.push_back(CountsRow{sqlite3_column_int64(stmt->handle(), 1), is_live(note),
                                 count_note(note.title, note.body)});
    }
    // Its answer repeats the last step's, already read.
    (void)sqlite3_reset(stmt->handle());
    return write_counts(*conn_, rows);
}

Result<LiveTextCounts> Store::live_text_counts()
{
    // Keep the counts of the notes that have none, a part at a time. A store that cannot be
    // written (read-only, or another connection holding the lock too long) keeps none: the
    // reading below counts those notes itself.
    auto counted_before = every_note_counted(*conn_);
    auto uncounted = counted_before && !*counted_before ? uncounted_rows(*conn_) : std::vector<int64_t>{};
    for (std::size_t from = 0; uncounted && from < uncounted->size(); from += notes_per_transaction) {
        const std::vector<int64_t> part(
            uncounted->begin() + static_cast<std::ptrdiff_t>(from),
            uncounted->begin() +
                static_cast<std::ptrdiff_t>(std::min(from + notes_per_transaction, uncounted->size())));
        auto kept = write_transaction([&]() -> Result<void> {
            std::vector<CountsRow> rows;
            auto visited = visit_rows(*conn_, part, [&](int64_t rowid, bool live, const NoteCounts& counts) {
                rows.push_back(CountsRow{rowid, live, counts});
                return Result<void>{};
            });
            if (!visited) return visited;
            return write_counts(*conn_, rows);
        });
        if (!kept) break;
    }

    // One reading: the kept counts and those of the notes still without, as of the same moment.
    LiveTextCounts out;
    auto counted = read_transaction([&]() -> Result<void> {
        auto sums = conn_->prepare("SELECT count(*), coalesce(sum(words),0), coalesce(sum(tasks),0), "
                                   "coalesce(sum(done),0) FROM note_counts WHERE live=1");
        auto follow = counts_follow_rule(*conn_);
        if (!follow) return fail(follow.error());
        if (!sums || !*follow) {
            // A store made before the kept counts, or before their rule, opened for reading only:
            // every note is read.
            auto visited = visit_live_texts([&](std::string_view title, std::string_view body) {
                count_in(out, count_note(title, body));
            });
            if (!visited) return fail(visited.error());
            return {};
        }
        auto row = sums->step();
        if (!row) return fail(row.error());
        if (*row) {
            sqlite3_stmt* s = sums->handle();
            out.notes = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
            out.words = static_cast<uint64_t>(sqlite3_column_int64(s, 1));
            out.tasks = static_cast<uint64_t>(sqlite3_column_int64(s, 2));
            out.tasks_done = static_cast<uint64_t>(sqlite3_column_int64(s, 3));
        }
        // Its answer repeats the last step's, already read.
        (void)sqlite3_reset(sums->handle());
        auto every = every_note_counted(*conn_);
        if (!every) return fail(every.error());
        if (*every) return {};
        auto rest = uncounted_rows(*conn_);
        if (!rest) return fail(rest.error());
        auto visited =
            visit_rows(*conn_, *rest, [&](int64_t, bool live, const NoteCounts& counts) -> Result<void> {
                if (live) count_in(out, counts);
                return {};
            });
        return visited;
    });
    if (!counted) return fail(counted.error());
    return out;
}

} // namespace tesmora::store
