#pragma once
// A store in a temporary data directory of its own, removed with the fixture.

#include "../support/raw_connection.h"
#include "records/records.h"
#include "store/store.h"

#include "../support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <string>

namespace remember_test {

class StoreFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.empty());
        auto opened = tesmora::store::Store::open(dir);
        ASSERT_TRUE(opened.has_value()) << opened.error().full();
        store.emplace(std::move(*opened));
    }

    void TearDown() override { store.reset(); }

    // A note written to the store, as the editor saves one.
    tesmora::records::Note add_note(const std::string& title, const std::string& body)
    {
        auto note = tesmora::records::Note::create(title, body, "");
        EXPECT_TRUE(store->put_note(note).has_value());
        return note;
    }

    // Breaks one table of this connection's database, so that the next statement on it fails.
    void drop_table(const char* table)
    {
        const std::string sql = std::string("DROP TABLE ") + table;
        ASSERT_EQ(
            sqlite3_exec(tesmora::testing::raw_connection(*store), sql.c_str(), nullptr, nullptr, nullptr),
            SQLITE_OK);
    }

    tesmora::testing::TempDir temp;
    std::filesystem::path dir = temp.path();
    std::optional<tesmora::store::Store> store;
};

} // namespace remember_test
