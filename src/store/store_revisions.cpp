#include "store/revision_counter.h"
#include "store/sqlite.h"
#include "store/store.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace tesmora::store {

namespace {

// A signed 64-bit decimal with an optional sign and nothing else; anything unreadable counts as 0.
int64_t parse_counter(std::string_view text)
{
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return 0;
    std::string plain = text.front() == '+' ? std::string(digits) : std::string(text);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc() || end != plain.data() + plain.size()) return 0;
    return value;
}

} // namespace

Result<int64_t> revision_counter(Connection& conn)
{
    auto stmt = conn.prepare("SELECT value FROM meta WHERE key='rev'");
    if (!stmt) return fail(stmt.error());
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) return 0;
    auto text = stmt->text_view(0);
    return text ? parse_counter(*text) : 0;
}

// The counter is read and advanced while the caller's write transaction holds the database's
// write lock, and the row is stamped before that lock is released. Revisions therefore follow
// commit order: a peer that has pulled up to N never meets a later commit below N. A failing
// read is an error: reading it as 0 would hand out revisions that peers already hold.
Result<int64_t> Store::take_rev()
{
    return take_revs(1);
}

Result<int64_t> Store::take_revs(int64_t count)
{
    auto read = revision_counter(*conn_);
    if (!read) return fail(read.error());
    const int64_t current = *read;
    if (count < 1 || current > std::numeric_limits<int64_t>::max() - count)
        return fail("revision counter exhausted");
    if (auto done = meta_set("rev", std::to_string(current + count)); !done) return fail(done.error());
    return current + 1;
}

int64_t Store::touched(int64_t old_modified)
{
    int64_t after = old_modified == std::numeric_limits<int64_t>::max() ? old_modified : old_modified + 1;
    return std::max(records::now_millis(), after);
}

Result<void> Store::write_transaction(const std::function<Result<void>()>& change)
{
    auto tx = WriteTransaction::begin(*conn_);
    if (!tx) return fail(tx.error());
    if (auto done = change(); !done) return done;
    return tx->commit();
}

Result<void> Store::read_transaction(const std::function<Result<void>()>& read) const
{
    if (conn_->in_transaction()) return read();
    // BEGIN DEFERRED takes its snapshot at the first read and keeps it until the end.
    if (auto begun = conn_->exec("BEGIN"); !begun) return fail(begun.error());
    auto done = read();
    auto ended = conn_->exec(done ? "COMMIT" : "ROLLBACK");
    // A read-only transaction that SQLite already ended (after certain errors) has nothing to end.
    if (!ended && conn_->in_transaction()) {
        (void)conn_->exec("ROLLBACK");
        if (done) return fail(ended.error());
    }
    return done;
}

Result<int64_t> Store::next_rev()
{
    auto tx = WriteTransaction::begin(*conn_);
    if (!tx) return fail(tx.error());
    auto rev = take_rev();
    if (!rev) return rev;
    if (auto done = tx->commit(); !done) return fail(done.error());
    return rev;
}

} // namespace tesmora::store
