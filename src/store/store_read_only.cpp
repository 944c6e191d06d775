// Reading a store that must not or cannot be written, and saying why a store could not be opened
// for writing.
#include "store/sqlite.h"
#include "store/store.h"

#include <unistd.h>

namespace tesmora::store {

namespace fs = std::filesystem;

Result<Store> Store::open_read_only(const fs::path& dir)
{
    std::error_code ec;
    const fs::path file = fs::absolute(dir / "tesmora.db", ec);
    if (ec) return fail(Error(ec.message()).context("reading " + dir.string()));
    if (!fs::is_regular_file(file, ec))
        return fail(Error("no such database").context("reading " + file.string()));

    auto conn = Connection::open_read_only(file, false);
    if (!conn) {
        // A write-ahead-log database needs its shared-memory file, which a folder that cannot be
        // written cannot hold. Without a log file no write is pending, so reading the database
        // file as it is misses nothing.
        fs::path wal = file;
        wal += "-wal";
        if (fs::exists(wal, ec) || ec) return fail(conn.error().context("reading " + file.string()));
        conn = Connection::open_read_only(file, true);
        if (!conn) return fail(conn.error().context("reading " + file.string()));
    }
    (*conn)->set_busy_timeout(5000);
    return Store(dir, std::move(*conn));
}

Error explain_open_failure(const fs::path& dir, Error error)
{
    std::error_code ec;
    // The deepest folder that exists is the one that refused the write.
    fs::path existing = dir.empty() ? fs::path(".") : dir;
    while (!fs::exists(existing, ec) && existing.has_parent_path() && existing.parent_path() != existing)
        existing = existing.parent_path();
    if (::access(existing.c_str(), W_OK) == 0) {
        const fs::path db = dir / "tesmora.db";
        if (!fs::exists(db, ec) || ::access(db.c_str(), W_OK) == 0) return error;
    }
    return std::move(error).context("le dossier des données " + dir.string() +
                                    " est en lecture seule / the data folder is read-only");
}

} // namespace tesmora::store
