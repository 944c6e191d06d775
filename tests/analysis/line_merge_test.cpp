#include "analysis/line_merge.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using tesmora::analysis::merge_lines;
using tesmora::analysis::merge_value;

namespace {

struct Case
{
    const char* what;
    std::string base, ours, theirs;
    std::string merged;
    bool conflicted;
};

TEST(MergeLines, KeepsTheChangesOfBothSides)
{
    const Case cases[] = {
        {"nothing changed", "a\nb\n", "a\nb\n", "a\nb\n", "a\nb\n", false},
        {"only ours", "a\nb", "a\nB", "a\nb", "a\nB", false},
        {"only theirs", "a\nb", "a\nb", "a\nB", "a\nB", false},
        {"both alike", "a\nb\nc", "a\nX\nc", "a\nX\nc", "a\nX\nc", false},
        {"apart", "a\nb\nc\nd", "A\nb\nc\nd", "a\nb\nc\nD", "A\nb\nc\nD", false},
        {"neighbouring lines", "a\nb\nc", "a\nB\nc", "a\nb\nC", "a\nB\nC", false},
        {"typing on the last line, an append after it", "x\nfoo", "x\nfoo bar", "x\nfoo\nappended",
         "x\nfoo bar\nappended", false},
        {"two appends after a final newline", "x\n", "x\nmine", "x\nyours", "x\nmine\nyours", false},
        {"two appends, the same", "x\n", "x\nsame", "x\nsame", "x\nsame", false},
        {"an insertion before a changed line", "a\nb", "a\nnew\nb", "a\nB", "a\nnew\nB", false},
        {"a removal and a change apart", "a\nb\nc\nd", "b\nc\nd", "a\nb\nc\nD", "b\nc\nD", false},
        {"both removed one line", "a\nb\nc", "a\nc", "a\nc", "a\nc", false},
        {"into an empty text", "", "mine", "", "mine", false},
        {"both fill an empty text", "", "mine", "yours", "mine\nyours", false},
        {"carriage returns are part of lines", "a\r\nb\r\n", "a\r\nB\r\n", "a\r\nb\r\nc\r\n",
         "a\r\nB\r\nc\r\n", false},
        {"a final newline added by theirs", "a", "A", "a\n", "A\n", false},
        {"a final newline removed by ours", "a\n", "a", "a\n", "a", false},
        {"one line changed both ways", "a\nb\nc", "a\nmine\nc", "a\nyours\nc", "a\nmine\nc", true},
        {"changed by ours, removed by theirs", "a\nb\nc", "a\nB\nc", "a\nc", "a\nB\nc", true},
        {"an insertion inside a change of the other side", "a\nb\nc\nd", "a\nb\nnew\nc\nd", "a\nX\nd",
         "a\nb\nnew\nc\nd", true},
        {"a conflict keeps the clean changes around it", "1\n2\n3\n4\n5", "1\n2\nmine\n4\n5",
         "one\n2\nyours\n4\nfive", "one\n2\nmine\n4\nfive", true},
    };
    for (const Case& c : cases) {
        const auto merged = merge_lines(c.base, c.ours, c.theirs);
        EXPECT_EQ(merged.text, c.merged) << c.what;
        EXPECT_EQ(merged.conflicted, c.conflicted) << c.what;
        // Both sides are the same merge the other way round, but for the order of two insertions
        // at one place and the side a conflict keeps.
        if (!c.conflicted && c.what != std::string("both fill an empty text") &&
            c.what != std::string("two appends after a final newline")) {
            EXPECT_EQ(merge_lines(c.base, c.theirs, c.ours).text, c.merged) << c.what << " (swapped)";
        }
    }
}

TEST(MergeLines, TellsWhereEachLineOfOursNowStands)
{
    struct Where
    {
        std::string base, ours, theirs;
        std::vector<std::size_t> ours_lines;
    };
    const Where cases[] = {
        // Two lines came in above: every line of ours moved two down.
        {"a\nb", "a\nb!", "x\ny\na\nb", {2, 3}},
        // Theirs replaced ours' unchanged line: it stands where the replacement begins.
        {"a\nb\nc", "a\nb\nC", "a\nB1\nB2\nc", {0, 1, 3}},
        // The line after a final newline follows the end.
        {"a\n", "a\nb\n", "z\na\n", {1, 2, 3}},
        {"", "", "x\ny", {0}},
    };
    for (const Where& c : cases)
        EXPECT_EQ(merge_lines(c.base, c.ours, c.theirs).ours_lines, c.ours_lines) << c.ours;
}

// Random edits of both sides: what only one side changed is in the merge, and a merge with no
// conflict holds every line either side added.
TEST(MergeLines, RandomEditsOfSeparateLinesAllArrive)
{
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> base;
        const std::size_t n = 1 + random() % 40;
        for (std::size_t i = 0; i < n; ++i)
            base.push_back("line " + std::to_string(random() % 8));
        // Ours edits the first half, theirs the second, leaving a kept line between them.
        std::vector<std::string> ours = base, theirs = base;
        const std::size_t half = n / 2;
        std::vector<std::string> added;
        if (half > 0) {
            const std::size_t at = random() % half;
            ours[at] = "ours " + std::to_string(round);
            added.push_back(ours[at]);
        }
        if (n - half > 1) {
            const std::size_t at = half + 1 + random() % (n - half - 1);
            theirs.insert(theirs.begin() + long(at), "theirs " + std::to_string(round));
            added.push_back("theirs " + std::to_string(round));
        }
        const auto join = [](const std::vector<std::string>& lines) {
            std::string text;
            for (const auto& line : lines)
                text += line + "\n";
            return text;
        };
        const auto merged = merge_lines(join(base), join(ours), join(theirs));
        if (merged.conflicted) continue; // equal lines may align the two edits together
        for (const auto& line : added)
            EXPECT_NE(merged.text.find(line + "\n"), std::string::npos) << merged.text;
    }
}

// A side that changed nothing gives the other side whole, however many of its lines changed.
TEST(MergeLines, ASideThatChangedNothingGivesTheOtherWhole)
{
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto text = [&](std::size_t lines) {
        std::string out;
        for (std::size_t i = 0; i < lines; ++i)
            out += "w" + std::to_string(random() % 6) + (random() % 4 == 0 ? "" : "\n");
        return out;
    };
    for (int round = 0; round < 300; ++round) {
        const std::string base = text(random() % 30), changed = text(random() % 30);
        EXPECT_EQ(merge_lines(base, changed, base).text, changed) << base << "|" << changed;
        EXPECT_EQ(merge_lines(base, base, changed).text, changed) << base << "|" << changed;
        EXPECT_EQ(merge_lines(base, changed, changed).text, changed) << base << "|" << changed;
        EXPECT_FALSE(merge_lines(base, changed, base).conflicted);
    }
}

TEST(MergeLines, ALongTextWithManyChangesStaysBounded)
{
    std::string base, ours, theirs;
    for (int i = 0; i < 20000; ++i) {
        base += "l" + std::to_string(i) + "\n";
        ours += (i % 3 == 0 ? "o" : "l") + std::to_string(i) + "\n";
        theirs += (i % 3 == 1 ? "t" : "l") + std::to_string(i) + "\n";
    }
    theirs += "appended\n";
    const auto merged = merge_lines(base, ours, theirs);
    // Past the bound of the shortest-edit search the changed run is one change: ours is kept.
    EXPECT_TRUE(merged.conflicted);
    EXPECT_EQ(merged.text.substr(0, ours.size()), ours);
}

TEST(MergeValue, TakesTheSideThatChangedIt)
{
    EXPECT_EQ(merge_value("t", "t", "T").value, "T");
    EXPECT_EQ(merge_value("t", "T", "t").value, "T");
    EXPECT_FALSE(merge_value("t", "T", "T").conflicted);
    const auto both = merge_value("t", "mine", "yours");
    EXPECT_EQ(both.value, "mine");
    EXPECT_TRUE(both.conflicted);
}

} // namespace
