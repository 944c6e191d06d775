/*
 * Checks that a folder is suggested by the tags its entries share with the given ones, and that
 * nothing is suggested without a match.
 */
#include "analysis/folders.h"

#include <gtest/gtest.h>

using tesmora::analysis::FolderEntry;
using tesmora::analysis::suggest_folder;

namespace {

TEST(SuggestFolder, PicksTheFolderSharingMostTags)
{
    // Travail gets 2 from one entry, Maison 1 + 1 from two; the entry without a folder is not
    // suggested.
    const std::vector<FolderEntry> entries = {
        {"Travail", {"projet", "x"}}, {"Maison", {"projet"}}, {"Maison", {"x"}}, {"", {"projet", "x"}}};
    // 2 each: the folder that sorts last wins.
    EXPECT_EQ(suggest_folder(entries, {"projet", "x"}), "Travail");
    EXPECT_EQ(suggest_folder(entries, {}), std::nullopt);
    EXPECT_EQ(suggest_folder(entries, {"autre"}), std::nullopt);
    EXPECT_EQ(suggest_folder({}, {"x"}), std::nullopt);
    // A/b has 1 + 2 = 3 against 1 for Z.
    EXPECT_EQ(suggest_folder({{"A/b", {"x"}}, {"A/b", {"x", "y"}}, {"Z", {"y"}}}, {"x", "y"}), "A/b");
    // An entry's repeated tag counts once; comparison is exact.
    EXPECT_EQ(suggest_folder({{"A", {"x", "x", "x"}}, {"B", {"x", "y"}}}, {"x", "y"}), "B");
    EXPECT_EQ(suggest_folder({{"A", {"X"}}}, {"x"}), std::nullopt);
}

} // namespace
