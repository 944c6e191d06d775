/*
 * Checks four splitters that turn typed text into lists of words: image words, peer addresses, a
 * code in groups, and the words of a date phrase. Each test compares whole lists, so order and
 * repeats count as well as content.
 */
#include "analysis/splitting.h"

#include <gtest/gtest.h>

namespace tesmora::analysis {
namespace {

using Words = std::vector<std::string>;

TEST(NormalizeImageWords, TrimsStripsHashesLowersAndDropsEmpties)
{
    // White space is trimmed before the hashes are stripped and not again after, so "# Soleil"
    // keeps its inner space as " soleil". An entry left empty, such as "#", is dropped.
    EXPECT_EQ(normalize_image_words({" #Plage ", "##Été", "#", "  ", "# Soleil"}),
              (Words{"plage", "été", " soleil"}));
    // Duplicates stay; removing repeats is the caller's step.
    EXPECT_EQ(normalize_image_words({"Chat", "chat", "\u00A0CHAT\u3000"}), (Words{"chat", "chat", "chat"}));
    EXPECT_EQ(normalize_image_words({"ΟΔΟΣ"}), (Words{"οδος"}));
    EXPECT_TRUE(normalize_image_words({}).empty());
}

TEST(SplitPeerList, CutsAtCommasSpacesAndLineFeeds)
{
    // Separators in a row, as in ", " or "\n\n", make no empty entry.
    EXPECT_EQ(split_peer_list("a:47910, b\n\nc ,"), (Words{"a:47910", "b", "c"}));
    EXPECT_EQ(split_peer_list("100.64.0.1:47910\r\n100.64.0.2\t,100.64.0.1:47910"),
              (Words{"100.64.0.1:47910", "100.64.0.2", "100.64.0.1:47910"}));
    EXPECT_TRUE(split_peer_list("").empty());
    EXPECT_TRUE(split_peer_list(" ,\n\r").empty());
}

TEST(ChunkSyncCode, GroupsOfNWithAShorterLastGroup)
{
    EXPECT_EQ(chunk_sync_code("0123456789", 4), (Words{"0123", "4567", "89"}));
    EXPECT_EQ(chunk_sync_code("ABCDEFGHJKMNPQRSTVWXYZ01", 4),
              (Words{"ABCD", "EFGH", "JKMN", "PQRS", "TVWX", "YZ01"}));
    EXPECT_TRUE(chunk_sync_code("", 4).empty());
    // A group size of zero gives the whole code as one group.
    EXPECT_EQ(chunk_sync_code("abc", 0), (Words{"abc"}));
}

TEST(SplitDateWords, CutsAtWhiteSpaceCommasAndParentheses)
{
    EXPECT_EQ(split_date_words("rdv (demain, 14h)"), (Words{"rdv", "demain", "14h"}));
    // Full stops, slashes, apostrophes and hyphens stay inside a word, so "12/03." comes out
    // whole.
    EXPECT_EQ(split_date_words("le 12/03.\u00A0l'école-ouverte\u2003fin"),
              (Words{"le", "12/03.", "l'école-ouverte", "fin"}));
    EXPECT_TRUE(split_date_words("").empty());
    EXPECT_TRUE(split_date_words(" (,) ").empty());
}

} // namespace
} // namespace tesmora::analysis
