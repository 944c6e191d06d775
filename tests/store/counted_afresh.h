#pragma once
// The statistics' counts worked out from every live note read afresh, to hold the counts the store
// keeps against: the sums, and each note's kept row.

#include "../support/raw_connection.h"
#include "analysis/lines.h"
#include "analysis/tasks.h"
#include "analysis/words.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tesmora::testing {

struct NoteCountsRow
{
    int64_t live = 0;
    int64_t words = 0;
    int64_t tasks = 0;
    int64_t done = 0;
    bool operator==(const NoteCountsRow&) const = default;
};

inline NoteCountsRow counted_afresh(int64_t deleted, std::string_view title, std::string_view body)
{
    NoteCountsRow row;
    row.live = deleted == 0 ? 1 : 0;
    row.words = static_cast<int64_t>(analysis::word_count(title) + analysis::word_count(body));
    for (auto line : analysis::split_lines(body)) {
        if (auto task = analysis::parse_task_line(line)) {
            ++row.tasks;
            row.done += task->done ? 1 : 0;
        }
    }
    return row;
}

inline store::LiveTextCounts counted_afresh(const store::Store& store)
{
    store::LiveTextCounts out;
    EXPECT_TRUE(store.visit_live_texts([&](std::string_view title, std::string_view body) {
        const NoteCountsRow row = counted_afresh(0, title, body);
        ++out.notes;
        out.words += static_cast<uint64_t>(row.words);
        out.tasks += static_cast<uint64_t>(row.tasks);
        out.tasks_done += static_cast<uint64_t>(row.done);
    }));
    return out;
}

// How the kept rows of counts stand against the notes: the notes whose row holds other counts than
// their text and trash state give (by id), the rows of no note, and the notes without a row.
struct KeptCounts
{
    std::vector<std::string> wrong;
    std::size_t orphans = 0;
    std::size_t missing = 0;
};

inline KeptCounts kept_counts(const store::Store& store)
{
    std::map<int64_t, NoteCountsRow> kept;
    sqlite3* db = tesmora::testing::raw_connection(store);
    sqlite3_stmt* stmt = nullptr;
    KeptCounts out;
    EXPECT_EQ(
        sqlite3_prepare_v2(db, "SELECT note, live, words, tasks, done FROM note_counts", -1, &stmt, nullptr),
        SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        kept[sqlite3_column_int64(stmt, 0)] = {sqlite3_column_int64(stmt, 1), sqlite3_column_int64(stmt, 2),
                                               sqlite3_column_int64(stmt, 3), sqlite3_column_int64(stmt, 4)};
    }
    sqlite3_finalize(stmt);
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT rowid, id, deleted, title, body FROM notes", -1, &stmt, nullptr),
              SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        auto text = [&](int column) {
            return std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                    static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
        };
        auto row = kept.find(sqlite3_column_int64(stmt, 0));
        if (row == kept.end()) {
            ++out.missing;
            continue;
        }
        if (row->second != counted_afresh(sqlite3_column_int64(stmt, 2), text(3), text(4)))
            out.wrong.emplace_back(text(1));
        kept.erase(row);
    }
    sqlite3_finalize(stmt);
    out.orphans = kept.size();
    return out;
}

} // namespace tesmora::testing
