/*
 * Keeps the store's small records beside the notes: key and value settings in meta, each note's
 * points with their fingerprint in ai_points, and marks by key in point_marks. Every method
 * prepares its own statement, so the calls share nothing but the connection and the rows in the
 * database. Writes are single upserts or deletes that hand a failure back. Reads differ: meta_get,
 * data_version and ai_fingerprint fold a failure into an empty or zero answer, while ai_points and
 * point_marks report it.
 */
#include "records/records_json.h"
#include "store/sqlite.h"
#include "store/statement_rows.h"
#include "store/store.h"

namespace tesmora::store {

namespace {

// The texts go to ?1, ?2 and so on in list order, so {key, value} must match the numbering in the
// SQL. The first bind that fails is returned and the statement is not run.
Result<void> run_with(Statement& stmt, std::initializer_list<std::string_view> texts)
{
    int index = 1;
    for (std::string_view text : texts) {
        if (auto bound = stmt.bind(index++, text); !bound) return bound;
    }
    return stmt.run();
}

} // namespace

// A missing key and a failed read both give nullopt, so a caller cannot tell them apart.
std::optional<std::string> Store::meta_get(std::string_view key) const
{
    auto stmt = conn_->prepare("SELECT value FROM meta WHERE key=?1");
    if (!stmt || !stmt->bind(1, key)) return std::nullopt;
    auto row = stmt->step();
    if (!row || !*row) return std::nullopt;
    auto value = stmt->text(0);
    if (!value) return std::nullopt;
    return std::move(*value);
}

Result<void> Store::meta_set(std::string_view key, std::string_view value)
{
    auto stmt = conn_->prepare(
        "INSERT INTO meta(key,value) VALUES(?1,?2) ON CONFLICT(key) DO UPDATE SET value=excluded.value");
    if (!stmt) return fail(stmt.error());
    return run_with(*stmt, {key, value});
}

// SQLite changes this number when another connection commits, not for this connection's own
// writes. Only two readings from the same connection can be compared; 0 means that the reading
// failed.
int64_t Store::data_version() const
{
    auto stmt = conn_->prepare("PRAGMA data_version");
    if (!stmt) return 0;
    auto row = stmt->step();
    if (!row || !*row) return 0;
    auto version = stmt->integer(0);
    return version ? *version : 0;
}

std::optional<std::string> Store::ai_fingerprint(std::string_view note_id) const
{
    auto stmt = conn_->prepare("SELECT fingerprint FROM ai_points WHERE note_id=?1");
    if (!stmt || !stmt->bind(1, note_id)) return std::nullopt;
    auto row = stmt->step();
    if (!row || !*row) return std::nullopt;
    auto value = stmt->text(0);
    if (!value) return std::nullopt;
    return std::move(*value);
}

Result<std::vector<records::Point>> Store::ai_points(std::string_view note_id) const
{
    auto stmt = conn_->prepare("SELECT points FROM ai_points WHERE note_id=?1");
    if (!stmt) return fail(stmt.error());
    if (auto bound = stmt->bind(1, note_id); !bound) return fail(bound.error());
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) return std::vector<records::Point>();
    auto text = stmt->text_view(0);
    if (!text) return fail(text.error());
    auto points = records::parse_points_column(*text);
    // Points that do not parse come back as an empty list, as for a note without a row; only
    // database errors reach the caller.
    return points ? std::move(*points) : std::vector<records::Point>();
}

Result<void> Store::save_ai_points(std::string_view note_id, std::string_view fingerprint,
                                   const std::vector<records::Point>& points)
{
    std::string json = records::points_column(points);
    int64_t updated = records::now_millis();
    auto stmt =
        conn_->prepare("INSERT INTO ai_points(note_id,fingerprint,points,updated) VALUES(?1,?2,?3,?4)\n"
                       "             ON CONFLICT(note_id) DO UPDATE SET fingerprint=excluded.fingerprint, "
                       "points=excluded.points, updated=excluded.updated");
    if (!stmt) return fail(stmt.error());
    // After the first failure every later step is skipped, run included, so that error is the one
    // returned and the row stays as it was.
    Result<void> done = stmt->bind(1, note_id);
    if (done) done = stmt->bind(2, fingerprint);
    if (done) done = stmt->bind(3, json);
    if (done) done = stmt->bind(4, updated);
    if (done) done = stmt->run();
    return done;
}

Result<std::map<std::string, std::string>> Store::point_marks() const
{
    auto stmt = conn_->prepare("SELECT key, state FROM point_marks");
    if (!stmt) return fail(stmt.error());
    auto rows = rows_of(*stmt, [](const Statement& row) -> Result<std::pair<std::string, std::string>> {
        auto key = row.text(0);
        if (!key) return fail(key.error());
        auto state = row.text(1);
        if (!state) return fail(state.error());
        return std::pair(std::move(*key), std::move(*state));
    });
    if (!rows) return fail(rows.error());
    std::map<std::string, std::string> marks;
    for (auto& [key, state] : *rows)
        marks.insert_or_assign(std::move(key), std::move(state));
    return marks;
}

// No state deletes the mark, while a state that is present but empty still takes the upsert.
// Deleting a key that has no row succeeds.
Result<void> Store::set_point_mark(std::string_view key, std::optional<std::string_view> state)
{
    if (!state) {
        auto stmt = conn_->prepare("DELETE FROM point_marks WHERE key=?1");
        if (!stmt) return fail(stmt.error());
        return run_with(*stmt, {key});
    }
    auto stmt = conn_->prepare("INSERT INTO point_marks(key,state) VALUES(?1,?2) ON CONFLICT(key) DO UPDATE "
                               "SET state=excluded.state");
    if (!stmt) return fail(stmt.error());
    return run_with(*stmt, {key, *state});
}

} // namespace tesmora::store
