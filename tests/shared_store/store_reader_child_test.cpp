// The reader that read_store_in_fresh_process starts: this binary again, running this test only.
#include "../support/raw_connection.h"
#include "processes.h"

#include "store/store.h"

#include <sqlite3.h>

#include <cstdio>

namespace tesmora::testing {
namespace {

// The prefix lets the parent pick these lines out of what gtest prints on the same output. It
// parses line by line, so an entry must stay on one line.
void print_entry(const Json& entry)
{
    std::printf("%s%s\n", read_line_prefix, mcp::compact_json(entry).c_str());
}

TEST(StoreReaderChild, PrintsTheStore)
{
    if (!std::getenv("TESMORA_READ_STORE")) GTEST_SKIP() << "only run as a child process";
    auto store = store::Store::open_default();
    ASSERT_TRUE(store) << store.error().full();
    for (auto read : {store->live_notes(), store->trashed_notes()}) {
        ASSERT_TRUE(read) << read.error().full();
        for (const auto& note : *read)
            print_entry(
                {{"id", note.id}, {"title", note.title}, {"body", note.body}, {"deleted", note.deleted}});
    }
    std::string integrity;
    // Runs once per result row: a sound database gives the single row "ok", several problems are
    // joined without a separator. A non-zero return would abort the query.
    auto collect = [](void* out, int, char** values, char**) {
        static_cast<std::string*>(out)->append(values[0] ? values[0] : "NULL");
        return 0;
    };
    ASSERT_EQ(sqlite3_exec(tesmora::testing::raw_connection(*store), "PRAGMA integrity_check", collect,
                           &integrity, nullptr),
              SQLITE_OK);
    // Printed last: a failed assertion above returns before it, and without this entry the parent
    // leaves `read` false.
    print_entry({{"integrity", integrity}});
    std::fflush(stdout);
}

} // namespace
} // namespace tesmora::testing
