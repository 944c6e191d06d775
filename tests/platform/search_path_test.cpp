/*
 * Checks how a PATH value is split and how a program is then looked up in the resulting
 * directories. Splitting keeps relative and empty entries; it is the search that passes over them.
 * The search tests share a fixture that builds a scratch tree of directories a, b and c for each
 * test and removes it afterwards.
 */
#include "platform/search_path.h"

#include "../support/env_guard.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using tesmora::platform::find_program;
using tesmora::platform::find_program_in;
using tesmora::platform::split_path_var;

namespace {

struct SplitCase
{
    std::string value;
    std::vector<std::string> dirs;
};

TEST(SplitPathVar, KeepsEveryEntryInOrderEmptyOnesIncluded)
{
    // A value with n colons gives n + 1 entries, so ":" gives two empty ones; the empty value is
    // the exception and gives none.
    const SplitCase cases[] = {
        {"", {}},
        {"/usr/bin", {"/usr/bin"}},
        {"/a:/b", {"/a", "/b"}},
        {"/a::/b:", {"/a", "", "/b", ""}},
        {":", {"", ""}},
        {"rel:/abs", {"rel", "/abs"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto& dir : split_path_var(c.value))
            got.push_back(dir.string());
        EXPECT_EQ(got, c.dirs) << "PATH=" << c.value;
    }
}

class ProgramSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's tree;
        // the removal clears what an interrupted run with the same id left.
        root = fs::temp_directory_path() / ("tesmora-search-" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (const char* d : {"a", "b", "c"})
            fs::create_directories(root / d);
    }
    void TearDown() override { fs::remove_all(root); }

    void make_file(const fs::path& path, bool executable)
    {
        std::ofstream(path) << "#!/bin/sh\n";
        fs::permissions(path,
                        executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    }

    fs::path root;
};

TEST_F(ProgramSearch, TakesTheFirstExecutableFileInAnAbsoluteDirectory)
{
    make_file(root / "a" / "tool", false);       // not executable: skipped
    fs::create_directories(root / "b" / "tool"); // a directory: skipped
    make_file(root / "c" / "tool", true);
    auto found = find_program_in({root / "a", root / "b", root / "c"}, "tool");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, root / "c" / "tool");
}

TEST_F(ProgramSearch, NeverLooksInRelativeOrEmptyEntries)
{
    make_file(root / "a" / "tool", true);
    auto old = fs::current_path();
    // From root, the entry "a" would reach a real executable, so a miss proves that the entry was
    // skipped. The working directory belongs to the whole process and must be put back before
    // TearDown deletes root.
    fs::current_path(root);
    EXPECT_FALSE(find_program_in({"", ".", "a"}, "tool"));
    {
        tesmora::testing::EnvGuard env;
        env.set("PATH", ":a:.");
        EXPECT_FALSE(find_program("tool"));
        env.set("PATH", "a:" + (root / "a").string());
        EXPECT_EQ(find_program("tool"), root / "a" / "tool");
        env.unset("PATH");
        EXPECT_FALSE(find_program("tool"));
    }
    fs::current_path(old);
}

TEST_F(ProgramSearch, RefusesNamesWithADirectoryPart)
{
    fs::create_directories(root / "a" / "sub");
    // The file exists and is executable, so only the slash in the name can be the reason for the
    // refusal.
    make_file(root / "a" / "sub" / "tool", true);
    EXPECT_FALSE(find_program_in({root / "a"}, "sub/tool"));
    EXPECT_FALSE(find_program_in({root / "a"}, ""));
}

} // namespace
