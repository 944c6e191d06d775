// The database's own check, as the window runs it at start on a store of its own in the background.
#include "../support/temp_dir.h"
#include "sql_probe.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using tesmora::records::Note;
using tesmora::store::Store;
using tesmora::testing::sql_value;
using tesmora::testing::TempDir;

tesmora::Result<std::vector<std::string>> checked_in_background(const std::filesystem::path& dir)
{
    tesmora::Result<std::vector<std::string>> result = std::vector<std::string>{};
    std::thread([&] {
        auto own = Store::open(dir);
        result = own ? own->quick_check() : tesmora::fail(own.error());
    }).join();
    return result;
}

TEST(QuickCheck, FindsASoundStoreSoundAndAnOverwrittenPageNot)
{
    TempDir tmp;
    long page_size = 0, page = 0;
    {
        Store store = Store::open(tmp.path()).value();
        ASSERT_TRUE(store.write_transaction([&]() -> tesmora::Result<void> {
            for (int i = 0; i < 300; ++i) {
                if (auto put =
                        store.put_note(Note::create("note " + std::to_string(i), std::string(2000, 'x'), ""));
                    !put)
                    return put;
            }
            return {};
        }));
        EXPECT_EQ(store.quick_check().value(), std::vector<std::string>{});
        auto background = checked_in_background(tmp.path());
        ASSERT_TRUE(background) << background.error().full();
        EXPECT_EQ(*background, std::vector<std::string>{});
        page_size = std::stol(sql_value(store, "PRAGMA page_size").value());
        // The root of the notes table: with this many notes, a page that points to others.
        page = std::stol(sql_value(store, "SELECT rootpage FROM sqlite_master WHERE name='notes'").value());
    }
    ASSERT_GT(page, 1);
    {
        // Closed, the store has folded its log into the file: the page is overwritten there.
        std::fstream file(tmp.path() / "tesmora.db", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp((page - 1) * page_size);
        const std::string garbage(static_cast<std::size_t>(page_size), '\xA5');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
        ASSERT_TRUE(file.good());
    }
    auto damaged = checked_in_background(tmp.path());
    ASSERT_TRUE(damaged) << damaged.error().full();
    ASSERT_FALSE(damaged->empty());
    EXPECT_LE(damaged->size(), 20u);
    for (const auto& problem : *damaged)
        EXPECT_FALSE(problem.empty());
}

} // namespace
