#pragma once
// A store of its own in a temporary directory for each test, and shorthands to fill it and to call
// the tools the way the server does.

#include "mcp/tools.h"
#include "store/store.h"

#include "../support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace tesmora::testing {

class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.empty());
        auto opened = store::Store::open(dir);
        ASSERT_TRUE(opened) << opened.error().full();
        db.emplace(std::move(*opened));
    }

    void TearDown() override { db.reset(); }

    store::Store& store() { return *db; }

    // A live note written as given; `modified` orders the lists (newest first).
    records::Note add_note(const std::string& title, const std::string& body, const std::string& folder = "",
                           int64_t modified = 0)
    {
        auto note = records::Note::create(title, body, folder);
        if (modified != 0) {
            note.created = modified;
            note.modified = modified;
        }
        auto written = store().put_note(note);
        EXPECT_TRUE(written) << written.error().full();
        return note;
    }

    records::Note stored(const std::string& id)
    {
        auto note = store().get_note(id);
        EXPECT_TRUE(note && *note) << "no note " << id;
        return note && *note ? **note : records::Note{};
    }

    // The tool's value, or the error's message prefixed with "!" so that both compare as text.
    mcp::Json call(const std::string& tool, const std::string& arguments = "{}")
    {
        auto result = mcp::call_mcp_tool(store(), tool, mcp::Json::parse(arguments));
        if (!result) return mcp::Json("!" + result.error().message());
        return *result;
    }

    TempDir temp;
    std::filesystem::path dir = temp.path();
    std::optional<store::Store> db;
};

} // namespace tesmora::testing
