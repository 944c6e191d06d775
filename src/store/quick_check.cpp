// The database's own check of its pages and indexes.
#include "store/sqlite.h"
#include "store/store.h"

#include <sqlite3.h>

namespace tesmora::store {

namespace {

// More problems than these say nothing more to the user.
constexpr int problems_told = 20;

} // namespace

Result<std::vector<std::string>> Store::quick_check() const
{
    auto stmt = conn_->prepare_uncached("PRAGMA quick_check(" + std::to_string(problems_told) + ")");
    std::vector<std::string> problems;
    // A database too damaged for the check to go on is a problem found, not a check that failed.
    auto damaged = [&](const Error& error) -> Result<std::vector<std::string>> {
        const int code = sqlite3_extended_errcode(conn_->handle()) & 0xff;
        if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB) return fail(error);
        problems.push_back(error.message());
        return problems;
    };
    if (!stmt) return damaged(stmt.error());
    for (;;) {
        auto row = stmt->step();
        if (!row) return damaged(row.error());
        if (!*row) break;
        auto text = stmt->text(0);
        if (!text) return fail(text.error());
        if (*text != "ok") problems.push_back(std::move(*text));
    }
    return problems;
}

} // namespace tesmora::store
