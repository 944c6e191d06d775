#pragma once
// Direct looks into a store's database, for checking what the operations wrote.

#include "../support/raw_connection.h"
#include "store/store.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

namespace tesmora::testing {

inline bool sql_exec(const store::Store& s, const std::string& sql)
{
    return sqlite3_exec(tesmora::testing::raw_connection(s), sql.c_str(), nullptr, nullptr, nullptr) ==
           SQLITE_OK;
}

// The first column of every row, as text (NULL reads as "NULL").
inline std::vector<std::string> sql_column(const store::Store& s, const std::string& sql)
{
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(tesmora::testing::raw_connection(s), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        out.emplace_back(text ? text : "NULL");
    }
    sqlite3_finalize(stmt);
    return out;
}

inline std::optional<std::string> sql_value(const store::Store& s, const std::string& sql)
{
    auto column = sql_column(s, sql);
    if (column.empty()) return std::nullopt;
    return column.front();
}

inline int64_t stored_rev(const store::Store& s)
{
    auto value = sql_value(s, "SELECT value FROM meta WHERE key='rev'");
    return value ? std::stoll(*value) : 0;
}

} // namespace tesmora::testing
