#include "store/store.h"

#include "analysis/unicode.h"
#include "platform/known_folders.h"
#include "store/database_files.h"
#include "store/schema.h"
#include "store/sqlite.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace tesmora::store {

namespace fs = std::filesystem;

namespace {

// An environment variable that holds an absolute path, as the XDG rules require.
std::optional<fs::path> absolute_env_path(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    fs::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// The directory is made readable by its owner only: the database in it keeps the API key, the
// sync code and the pairing secrets. An existing one (of an older install, made by hand) loses what
// it grants others, and keeps what it grants its owner (a folder made read-only stays so); one that
// cannot be changed (another user's) is left as it is.
std::error_code make_private_dir(const fs::path& path)
{
    if (::mkdir(path.c_str(), 0700) == 0) return {};
    int err = errno;
    std::error_code ec;
    if (err == EEXIST && fs::is_directory(path, ec)) {
        struct stat st
        {
        };
        // Narrowing the rights of a folder we do not own fails; the folder is used as it is.
        if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
            (void)::chmod(path.c_str(), st.st_mode & 0700);
        return {};
    }
    return std::error_code(err, std::generic_category());
}

std::error_code make_data_dirs(const fs::path& dir)
{
    fs::path target = dir.has_filename() ? dir : dir.parent_path();
    std::error_code ec;
    if (fs::path parent = target.parent_path(); !parent.empty() && !fs::is_directory(parent, ec)) {
        fs::create_directories(parent, ec);
        if (ec) return ec;
    }
    if (auto made = make_private_dir(target)) return made;
    return make_private_dir(target / "images");
}

// How long an open keeps trying while other connections hold the locks it needs: processes that
// create or upgrade one new store at once take turns, and some of SQLite's lock conflicts (the
// switch to write-ahead logging, a read that must become a write) fail at once instead of waiting.
constexpr auto open_patience = std::chrono::seconds(30);

template <typename Step> Result<void> retry_while_locked(Connection& conn, const Step& step)
{
    const auto deadline = std::chrono::steady_clock::now() + open_patience;
    std::minstd_rand jitter(static_cast<unsigned>(::getpid()));
    for (;;) {
        conn.clear_lock_failure();
        Result<void> done = step();
        if (done || !conn.failed_on_lock() || std::chrono::steady_clock::now() >= deadline) return done;
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + jitter() % 20));
    }
}

// The journal-mode pragma answers with the mode in force, which stays the old one when it could
// not be changed.
Result<void> use_write_ahead_log(Connection& conn)
{
    auto stmt = conn.prepare_uncached("PRAGMA journal_mode=WAL");
    if (!stmt) return fail(stmt.error());
    auto row = stmt->step();
    if (!row) return fail(row.error());
    auto mode = *row ? stmt->text(0) : Result<std::string>(std::string());
    if (!mode) return fail(mode.error());
    if (*mode != "wal") return fail("journal mode " + *mode + " instead of wal");
    return {};
}

} // namespace

fs::path data_dir()
{
    if (const char* value = std::getenv("TESMORA_DATA"); value && *value && analysis::is_valid_utf8(value)) {
        return fs::path(value);
    }
    if (auto xdg = absolute_env_path("XDG_DATA_HOME")) return *xdg / "tesmora";
    if (auto home = platform::home_dir()) return *home / ".local" / "share" / "tesmora";
    return fs::path(".") / "tesmora";
}

Store::Store(fs::path dir, std::unique_ptr<Connection> conn) : dir_(std::move(dir)), conn_(std::move(conn)) {}
Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;
Store::~Store() = default;

sqlite3* Store::connection() const
{
    return conn_ ? conn_->handle() : nullptr;
}

Result<void> Store::empty_log_left_behind()
{
    const auto log_now = file_identity(log_file(database_file(dir_)));
    if (!log_now || log_now != log_opened_) return {};
    // The checkpoint writes through this connection's own descriptor of its database, and the
    // truncation leaves the log at the path empty for whoever opens it next.
    return conn_->exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

Result<Store> Store::open(const fs::path& dir)
{
    if (auto ec = make_data_dirs(dir)) {
        return fail(Error(ec.message()).context("creating " + dir.string()));
    }

    // SQLite reads a name that begins with "file:" as a URI with options; an absolute path never
    // does, whatever the data directory is called.
    std::error_code ec;
    fs::path file = fs::absolute(database_file(dir), ec);
    if (ec) return fail(Error(ec.message()).context("creating " + dir.string()));
    auto conn = Connection::open(file);
    if (!conn) return fail(conn.error());
    // SQLite has created the file, empty; nothing is written into it before it is private.
    make_database_files_private(file);
    (*conn)->set_busy_timeout(5000);
    if (auto done = retry_while_locked(**conn, [&] { return use_write_ahead_log(**conn); }); !done) {
        return fail(done.error());
    }
    if (auto done = (*conn)->exec("PRAGMA synchronous=NORMAL"); !done) return fail(done.error());
    // Whole-table reads (the lists, the tag counts) then come from the connection's own page cache
    // instead of system calls for every page; a store of 10,000 notes fits.
    if (auto done = (*conn)->exec("PRAGMA cache_size=-32768"); !done) return fail(done.error());
    // Reads are copied from the system's file cache page by page, not mapped: every page of the
    // database a connection maps stays in the process's resident size, which over a whole reading
    // and a few searches came to the size of the database, while reading through the connection's
    // own page cache reads the lists, searches and draws the first frame as fast.
    if (auto done = (*conn)->exec("PRAGMA mmap_size=0"); !done) return fail(done.error());
    if (auto done = retry_while_locked(**conn, [&] { return apply_schema(**conn); }); !done) {
        return fail(done.error());
    }
    Store store(dir, std::move(*conn));
    // The schema's reads have opened the log: it exists as long as this connection does.
    store.log_opened_ = file_identity(log_file(file));
    return store;
}

Result<void> Store::limit_page_cache(std::size_t kib)
{
    const std::string pragma = "PRAGMA cache_size=-" + std::to_string(std::max<std::size_t>(kib, 1));
    return conn_->exec(pragma.c_str());
}

Result<Store> Store::open_default()
{
    return open(data_dir());
}

} // namespace tesmora::store
