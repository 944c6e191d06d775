#pragma once
// A thin RAII layer over the SQLite C API: one Connection owning its prepared-statement cache, and
// Statement handles that bind, step and read typed columns. Errors are SQLite's own messages.

#include "error/result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tesmora::store {

class Connection;

// A prepared statement. A statement taken from the connection's cache goes back to it, reset and
// with its bindings cleared, when this handle is dropped.
class Statement
{
public:
    Statement() = default;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Result<void> bind(int index, std::string_view text);
    Result<void> bind(int index, int64_t value);
    Result<void> bind_null(int index);

    // True when a row is ready, false when the statement has finished.
    Result<bool> step();
    // Steps to the end, for statements that return no rows of interest.
    Result<void> run();

    // Typed column readers: a value of another storage class is a conversion error.
    Result<std::string> text(int column) const;
    Result<int64_t> integer(int column) const;
    // The raw bytes of a text column, valid until the next step.
    Result<std::string_view> text_view(int column) const;

    sqlite3_stmt* handle() const { return stmt_; }

private:
    friend class Connection;
    Statement(sqlite3_stmt* stmt, Connection* owner, bool cached);
    Error conversion_error(int column, const char* expected) const;
    Error last_error() const;
    void release();

    sqlite3_stmt* stmt_ = nullptr;
    Connection* owner_ = nullptr;
    bool cached_ = false;
};

class Connection
{
public:
    // Opens (creating when missing) the database file read-write, with URI names allowed and no
    // per-connection mutex: the connection belongs to one thread at a time.
    static Result<std::unique_ptr<Connection>> open(const std::filesystem::path& file);
    // Opens an existing database file for reading only. `immutable` also tells SQLite that nobody
    // writes it, which a write-ahead-log database in a folder that cannot be written needs.
    static Result<std::unique_ptr<Connection>> open_read_only(const std::filesystem::path& file,
                                                              bool immutable);

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    sqlite3* handle() const { return db_; }
    // A statement that meets a lock is retried for up to this long before it fails as busy.
    void set_busy_timeout(int milliseconds);

    // Runs a batch of statements, ignoring any rows they answer with.
    Result<void> exec(const char* sql);
    // A statement from the cache (compiled on a miss); the cache keeps the most recently used ones.
    Result<Statement> prepare(std::string_view sql);
    // A fresh statement that never enters the cache.
    Result<Statement> prepare_uncached(std::string_view sql);

    Error last_error() const;
    bool in_transaction() const;
    // Whether the last statement that failed on this connection failed because another connection
    // held a lock (after the busy timeout, or at once where SQLite cannot wait without risking a
    // deadlock). A later success does not clear it; clear_lock_failure() does.
    bool failed_on_lock() const { return failed_on_lock_; }
    void clear_lock_failure() { failed_on_lock_ = false; }

    static constexpr std::size_t cache_capacity = 16;

private:
    friend class Statement;
    explicit Connection(sqlite3* db) : db_(db) {}
    void give_back(sqlite3_stmt* stmt);
    void note_failure(int rc);

    struct Entry
    {
        std::string sql;
        sqlite3_stmt* stmt = nullptr;
        bool busy = false;
        uint64_t used = 0;
    };

    sqlite3* db_ = nullptr;
    std::vector<Entry> cache_;
    uint64_t clock_ = 0;
    bool failed_on_lock_ = false;
};

// A write transaction: BEGIN IMMEDIATE on a connection in autocommit mode, so the write lock is
// held from the first read to the commit; a savepoint when the connection is already inside a
// transaction. Dropped without commit(), it rolls back.
class WriteTransaction
{
public:
    static Result<WriteTransaction> begin(Connection& conn);

    WriteTransaction(WriteTransaction&& other) noexcept;
    WriteTransaction& operator=(WriteTransaction&&) = delete;
    WriteTransaction(const WriteTransaction&) = delete;
    ~WriteTransaction();

    Result<void> commit();

private:
    WriteTransaction(Connection* conn, bool nested) : conn_(conn), nested_(nested) {}
    Connection* conn_ = nullptr;
    bool nested_ = false;
};

} // namespace tesmora::store
