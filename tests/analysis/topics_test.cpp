/*
 * Checks how a note is cut into topic parts and when a split is worth proposing. topic_segments
 * cuts at headings when there are at least two, and otherwise by paragraphs, merging neighbours
 * according to their tags. suggest_topic_split then judges those parts by their tags and lengths,
 * with distinct_tag_sets as the count of differing tag lists. Line ranges are half-open and
 * numbered from zero, and lines_text turns such a range back into text.
 */
#include "analysis/topics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tesmora::analysis::distinct_tag_sets;
using tesmora::analysis::lines_text;
using tesmora::analysis::suggest_topic_split;
using tesmora::analysis::topic_segments;
using tesmora::analysis::TopicSegment;

namespace tesmora::analysis {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// TopicSegment; elsewhere a failure would not print the fields.
void PrintTo(const TopicSegment& s, std::ostream* os)
{
    *os << "{" << s.title << ", [";
    for (const auto& t : s.tags) {
        *os << t << " ";
    }
    *os << "], " << s.first_line << ", " << s.end_line << ", " << s.words << "}";
}
} // namespace tesmora::analysis

namespace {

using Tags = std::vector<std::string>;

// Gives exactly n words with single spaces, so that the length of a part can be set precisely
// around the limit.
std::string words(int n, const std::string& word = "mot")
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += (i ? " " : "") + word;
    }
    return text;
}

TEST(TopicSegments, SplitsAtHeadingsWhenThereAreTwo)
{
    // The heading counts among the words of its part: "A", "texte" and "#x" make 3, while the "#"
    // of the heading makes none.
    EXPECT_EQ(topic_segments("# A\ntexte #x\n# B\nautre #y"),
              (std::vector<TopicSegment>{{"A", {"x"}, 0, 2, 3}, {"B", {"y"}, 2, 4, 3}}));

    const auto with_intro = topic_segments("intro\n# A\nun\n# B\ndeux");
    ASSERT_EQ(with_intro.size(), 3u);
    EXPECT_EQ(with_intro[0].title, "intro");
    EXPECT_EQ(with_intro[0].first_line, 0u);
    EXPECT_EQ(with_intro[0].end_line, 1u);

    const auto blank_intro = topic_segments("\n# A\nun\n# B\ndeux");
    ASSERT_EQ(blank_intro.size(), 2u);
    EXPECT_EQ(blank_intro[0].first_line, 1u);
    EXPECT_EQ(blank_intro[1].end_line, 5u);
}

TEST(TopicSegments, MergesParagraphsThatShareTags)
{
    EXPECT_EQ(topic_segments("p1 #a\n\np2 #a #b\n\np3 #c"),
              (std::vector<TopicSegment>{{"p1 #a", {"a", "b"}, 0, 4, 5}, {"p3 #c", {"c"}, 4, 5, 2}}));
    // A first paragraph without tags takes in the next one.
    EXPECT_EQ(topic_segments("intro\n\np2 #x"), (std::vector<TopicSegment>{{"intro", {"x"}, 0, 3, 3}}));
    // Merged tags: the first part's in order, then the new ones as they come.
    const auto merged = topic_segments("#m #z\n\n#z #b #a\n\nrien");
    // "rien" has no tags and joins the part before it. The tags of a paragraph arrive sorted, so
    // "#b #a" adds "a" before "b".
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].tags, (Tags{"m", "z", "a", "b"}));
    EXPECT_TRUE(topic_segments("").empty());
    EXPECT_TRUE(topic_segments(" \n\t\n").empty());
}

TEST(TopicSegments, OneHeadingSplitsByParagraphsAndTitlesThePart)
{
    // One heading is too few to split by, so the blank line on 2 divides the text, and the title
    // drops only the heading mark.
    const auto parts = topic_segments("# Plan #a\nsuite\n\nautre #b");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].title, "Plan #a");
    EXPECT_EQ(parts[1].title, "autre #b");
    EXPECT_EQ(parts[1].first_line, 3u);
}

TEST(TopicSegments, KeepsTrailingBlankLinesInThePartBefore)
{
    const auto parts = topic_segments("# A #x\r\n\r\n# B #y\r\n\r\n\r\n");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].end_line, 2u);
    EXPECT_EQ(parts[1].end_line, 5u);
    EXPECT_EQ(parts[1].title, "B #y");
}

TEST(SuggestTopicSplit, ProposesDistinctTagsOrTwoLongParts)
{
    // Paragraph mode: surviving parts always have different tags.
    EXPECT_TRUE(suggest_topic_split("p1 #a\n\np2 #b"));
    // Neither paragraph has tags, so they merge into one part and nothing is left to split.
    EXPECT_FALSE(suggest_topic_split("p1\n\np2"));
    EXPECT_FALSE(suggest_topic_split("un seul #a"));
    // Heading mode.
    const std::string long_a = "# A\n" + words(40);
    const std::string long_b = "# B\n" + words(40);
    EXPECT_TRUE(suggest_topic_split(long_a + "\n" + long_b));
    // With the heading word these parts hold 39 and 40 words, against 41 each above, which does
    // not make two long parts.
    EXPECT_FALSE(suggest_topic_split("# A\n" + words(38) + "\n# B\n" + words(39)));
    EXPECT_FALSE(suggest_topic_split("# A\ncourt\n# B\ncourt"));
    EXPECT_FALSE(suggest_topic_split("# A\ncourt #x\n# B\ncourt #x"));
    // Differing tags are enough even for short parts. "#a" has no space after the "#", so it is a
    // tag and not a heading.
    const auto split = suggest_topic_split("# A\n#a\n# B\n#b");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->size(), 2u);
}

TEST(DistinctTagSets, CountsNonEmptyListsOnce)
{
    const std::vector<TopicSegment> parts = {
        {"", {"a"}, 0, 1, 0}, {"", {"a"}, 1, 2, 0}, {"", {}, 2, 3, 0}, {"", {"a", "b"}, 3, 4, 0}};
    // The repeated {"a"} counts once, and the empty list is left out.
    EXPECT_EQ(distinct_tag_sets(parts), (std::set<Tags>{{"a"}, {"a", "b"}}));
}

TEST(LinesText, JoinsTheLinesOfTheRangeAndTrims)
{
    const std::string text = "  a\r\nb\n\nc  \n";
    // Lines are joined by a plain line feed whatever ended them, and only the ends of the result
    // are trimmed. The text has four lines, so an end of 9 stops at the last one, and a range
    // starting at 4 or running backwards gives an empty text.
    EXPECT_EQ(lines_text(text, {0, 2}), "a\nb");
    EXPECT_EQ(lines_text(text, {1, 9}), "b\n\nc");
    EXPECT_EQ(lines_text(text, {4, 9}), "");
    EXPECT_EQ(lines_text(text, {2, 1}), "");
}

} // namespace
