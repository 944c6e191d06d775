/*
 * Runs SQL on one SQLite connection and turns SQLite's result codes into Result and Error values.
 * A Statement comes from its Connection, is bound, stepped and read, and on destruction either
 * goes back to the connection's cache or is finalized. It holds a plain pointer to that
 * connection, so it has to be destroyed first. Lock failures met while preparing, stepping or
 * executing are recorded on the connection. A WriteTransaction spans several statements and rolls
 * back on destruction unless commit succeeded.
 */
#include "store/sqlite.h"

#include "error/causes.h"
#include "store/page_cache.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace tesmora::store {

namespace {

const char* storage_class_name(int type)
{
    switch (type) {
    case SQLITE_INTEGER:
        return "Integer";
    case SQLITE_FLOAT:
        return "Real";
    case SQLITE_TEXT:
        return "Text";
    case SQLITE_BLOB:
        return "Blob";
    default:
        return "Null";
    }
}

// SQLite's text, with the cause named that a person can act on.
Error with_known_cause(Error error, int rc)
{
    // Extended result codes keep their primary code in the low byte, so the mask catches every
    // variant of a full disk.
    if ((rc & 0xff) == SQLITE_FULL) return causes::with_cause(std::move(error), causes::disk_full);
    return error;
}

// Reads the connection's latest error, so it has to run before another SQLite call on the same
// connection replaces it. A null handle is what a failed open leaves when SQLite could not
// allocate one.
Error sqlite_error(sqlite3* db)
{
    if (!db) return Error("out of memory");
    return with_known_cause(Error(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
}

} // namespace

// ---- Statement ----

Statement::Statement(sqlite3_stmt* stmt, Connection* owner, bool cached)
    : stmt_(stmt), owner_(owner), cached_(cached)
{
}

// The source is left with a null statement, which makes its release do nothing; otherwise the same
// handle would be given back or finalized twice.
Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), owner_(other.owner_), cached_(other.cached_)
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        // The statement held so far has to go first, since overwriting the pointer would leak it
        // or leave its cache entry busy for good.
        release();
        stmt_ = std::exchange(other.stmt_, nullptr);
        owner_ = other.owner_;
        cached_ = other.cached_;
    }
    return *this;
}

Statement::~Statement()
{
    release();
}

void Statement::release()
{
    if (!stmt_) return;
    if (cached_ && owner_) {
        owner_->give_back(stmt_);
    } else {
        sqlite3_finalize(stmt_);
    }
    stmt_ = nullptr;
}

Error Statement::last_error() const
{
    return sqlite_error(sqlite3_db_handle(stmt_));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's text may go away
// before the statement is stepped. Indexes start at 1.
Result<void> Statement::bind(int index, std::string_view text)
{
    // The 64-bit length keeps a text beyond 2 GiB from wrapping; SQLite answers it with "too big".
    int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) return fail(last_error());
    return {};
}

Result<void> Statement::bind(int index, int64_t value)
{
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) return fail(last_error());
    return {};
}

Result<void> Statement::bind_null(int index)
{
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) return fail(last_error());
    return {};
}

// True means a row is ready to read, false that the statement has finished. The lock check needs
// the raw code, so it is noted before the code becomes an Error.
Result<bool> Statement::step()
{
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    if (owner_) owner_->note_failure(rc);
    return fail(last_error());
}

Result<void> Statement::run()
{
    for (;;) {
        auto row = step();
        if (!row) return fail(row.error());
        if (!*row) return {};
    }
}

Error Statement::conversion_error(int column, const char* expected) const
{
    const char* name = sqlite3_column_name(stmt_, column);
    return Error(fmt::format("invalid column type {} at index {}, name {}, expected {}",
                             storage_class_name(sqlite3_column_type(stmt_, column)), column,
                             name ? name : "?", expected));
}

// The view points into SQLite's own memory and holds only until the statement is stepped, reset or
// released. Other storage classes are refused, not converted: the integer 12 is an error here. The
// length comes from the byte count, so a text with a NUL inside is kept whole.
Result<std::string_view> Statement::text_view(int column) const
{
    if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return fail(conversion_error(column, "Text"));
    auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!data) return fail(last_error());
    return std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

Result<std::string> Statement::text(int column) const
{
    auto view = text_view(column);
    if (!view) return fail(view.error());
    return std::string(*view);
}

Result<int64_t> Statement::integer(int column) const
{
    if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) {
        return fail(conversion_error(column, "Integer"));
    }
    return static_cast<int64_t>(sqlite3_column_int64(stmt_, column));
}

// ---- Connection ----

Result<std::unique_ptr<Connection>> Connection::open(const std::filesystem::path& file)
{
    // In place before main already; asked again here, a process whose SQLite started elsewhere first
    // keeps SQLite's own cache.
    (void)install_page_cache();
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use it or
    // its statements at the same time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when the open fails; the message is read from it
        // before the close frees it.
        Error err = sqlite_error(db);
        sqlite3_close(db);
        return fail(std::move(err));
    }
    return std::unique_ptr<Connection>(new Connection(db));
}

Result<std::unique_ptr<Connection>> Connection::open_read_only(const std::filesystem::path& file,
                                                               bool immutable)
{
    (void)install_page_cache();
    sqlite3* db = nullptr;
    // As a URI so that the immutable flag can be given; the path is percent-encoded where URI
    // syntax would read its characters otherwise.
    std::string uri = "file:";
    for (const unsigned char c : file.string()) {
        // For example '#' is 0x23: its high half gives '2' and its low half '3', so it becomes
        // "%23". Bytes from 0x80 up pass through as they are. The loop variable is unsigned so
        // that the shift yields an index from 0 to 15.
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c == 0x7f) {
            static constexpr char hex[] = "0123456789ABCDEF";
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    uri += immutable ? "?mode=ro&immutable=1" : "?mode=ro";
    int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(uri.c_str(), &db, flags, nullptr);
    // SQLite opens lazily, so this query forces it to read the schema; a file that is not a
    // database fails here and not at the caller's first query.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Error err = sqlite_error(db);
        sqlite3_close(db);
        return fail(std::move(err));
    }
    return std::unique_ptr<Connection>(new Connection(db));
}

Connection::~Connection()
{
    // Cached statements go first, because sqlite3_close refuses to close a connection that still
    // has unfinalized ones.
    for (auto& entry : cache_)
        sqlite3_finalize(entry.stmt);
    sqlite3_close(db_);
}

void Connection::set_busy_timeout(int milliseconds)
{
    sqlite3_busy_timeout(db_, milliseconds);
}

Error Connection::last_error() const
{
    return sqlite_error(db_);
}

bool Connection::in_transaction() const
{
    return sqlite3_get_autocommit(db_) == 0;
}

void Connection::note_failure(int rc)
{
    // The primary code: SQLITE_BUSY_SNAPSHOT, SQLITE_BUSY_RECOVERY and the like count too.
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) failed_on_lock_ = true;
}

// Runs several statements in turn and stops at the first that fails; the earlier ones stand unless
// a surrounding transaction is rolled back.
Result<void> Connection::exec(const char* sql)
{
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        note_failure(rc);
        Error err = with_known_cause(Error(message ? message : sqlite3_errstr(rc)), rc);
        sqlite3_free(message);
        return fail(std::move(err));
    }
    return {};
}

Result<Statement> Connection::prepare_uncached(std::string_view sql)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        note_failure(rc);
        return fail(last_error());
    }
    // SQLite reports success with no statement when the text holds only blanks or comments.
    if (!stmt) return fail("empty statement");
    return Statement(stmt, this, false);
}

Result<Statement> Connection::prepare(std::string_view sql)
{
    ++clock_;
    for (auto& entry : cache_) {
        // A busy entry is passed over, so the same SQL prepared while its first statement is still
        // held gets a second statement and entry.
        if (!entry.busy && entry.sql == sql) {
            entry.busy = true;
            entry.used = clock_;
            return Statement(entry.stmt, this, true);
        }
    }
    auto fresh = prepare_uncached(sql);
    if (!fresh) return fail(fresh.error());
    if (cache_.size() >= cache_capacity) {
        // Evict the least recently used statement that nobody holds; when all are held, the new
        // one simply stays outside the cache.
        auto victim = cache_.end();
        for (auto it = cache_.begin(); it != cache_.end(); ++it) {
            // With idle entries last used at 4 and 9 and a busy one at 2, the entry at 4 is
            // evicted.
            if (!it->busy && (victim == cache_.end() || it->used < victim->used)) victim = it;
        }
        if (victim == cache_.end()) return fresh;
        sqlite3_finalize(victim->stmt);
        cache_.erase(victim);
    }
    // Ownership moves to the cache entry; otherwise the destructor of `fresh` would finalize the
    // statement just cached.
    sqlite3_stmt* stmt = std::exchange(fresh->stmt_, nullptr);
    cache_.push_back(Entry{std::string(sql), stmt, true, clock_});
    return Statement(stmt, this, true);
}

void Connection::give_back(sqlite3_stmt* stmt)
{
    // The reset ends the statement's hold on its read or write, and clearing the bindings keeps
    // the next user from inheriting old values.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    auto it = std::find_if(cache_.begin(), cache_.end(), [&](const Entry& e) { return e.stmt == stmt; });
    if (it != cache_.end()) {
        it->busy = false;
    } else {
        sqlite3_finalize(stmt);
    }
}

// ---- WriteTransaction ----

Result<WriteTransaction> WriteTransaction::begin(Connection& conn)
{
    // Inside an open transaction a savepoint is used, since SQLite does not nest BEGIN. The
    // outermost level takes the write lock at once, so a competing writer is met here and not
    // halfway through the work.
    bool nested = conn.in_transaction();
    auto stmt = conn.prepare(nested ? "SAVEPOINT tesmora_write" : "BEGIN IMMEDIATE");
    if (!stmt) return fail(stmt.error());
    if (auto done = stmt->run(); !done) return fail(done.error());
    return WriteTransaction(&conn, nested);
}

WriteTransaction::WriteTransaction(WriteTransaction&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)), nested_(other.nested_)
{
}

Result<void> WriteTransaction::commit()
{
    if (!conn_) return {};
    auto stmt = conn_->prepare(nested_ ? "RELEASE tesmora_write" : "COMMIT");
    if (!stmt) return fail(stmt.error());
    if (auto done = stmt->run(); !done) return fail(done.error());
    // Cleared only after success: a failed commit leaves it set, so the destructor still rolls
    // back.
    conn_ = nullptr;
    return {};
}

WriteTransaction::~WriteTransaction()
{
    if (!conn_) return;
    // A rollback that fails leaves nothing to undo and nobody to tell: the caller has its own
    // error already, and SQLite rolls the transaction back when the connection closes.
    if (nested_) {
        (void)conn_->exec("ROLLBACK TO tesmora_write; RELEASE tesmora_write");
    } else if (conn_->in_transaction()) {
        // SQLite may already have rolled back on its own after certain errors.
        (void)conn_->exec("ROLLBACK");
    }
}

} // namespace tesmora::store
