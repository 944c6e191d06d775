/*
 * Checks how hashtags are found in a text, how the one under a cursor is recognised, and how tags
 * are reduced to a unique list. Two parameter tables drive find_hashtags and hashtag_at_cursor,
 * with one generated test per row, while the other tests call their function directly. Positions
 * are byte offsets throughout, so an accented letter moves the following offsets by two. The spans
 * from find_hashtags feed unique_tags, and note_hashtags gives that result as a list.
 */
#include "analysis/hashtags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tesmora::analysis::CursorHashtag;
using tesmora::analysis::find_hashtags;
using tesmora::analysis::hashtag_at_cursor;
using tesmora::analysis::HashtagSpan;
using tesmora::analysis::note_hashtags;
using tesmora::analysis::opens_hashtag;
using tesmora::analysis::unique_tags;

namespace {

// A span is written as tag, start, end: the tag leaves out the "#", start is the byte of the "#",
// and end is one past the last byte of the tag.
struct FindCase
{
    std::string text;
    std::vector<HashtagSpan> spans;
};

class FindHashtags : public ::testing::TestWithParam<FindCase>
{
};

TEST_P(FindHashtags, FindsTheSpansOfTheText)
{
    EXPECT_EQ(find_hashtags(GetParam().text), GetParam().spans) << GetParam().text;
}

// Trailing "-", "_" and "/" belong to neither the tag nor the span, so "#a-_/- x" gives "a" over 0
// to 2. Digits alone make no tag, but "2024-plan" does. In "#Été" the "#" takes one byte and the
// letters 2, 1 and 2, hence the end at 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindHashtags,
    ::testing::Values(FindCase{"", {}}, FindCase{"#tag", {{"tag", 0, 4}}}, FindCase{"a #b c", {{"b", 2, 4}}},
                      // The second "#" follows a "#", which opens nothing.
                      FindCase{"##tag", {}}, FindCase{"#123", {}},
                      FindCase{"#2024-plan", {{"2024-plan", 0, 10}}}, FindCase{"#a/b/", {{"a/b", 0, 4}}},
                      FindCase{"#a-_/- x", {{"a", 0, 2}}}, FindCase{"(#x)", {{"x", 1, 3}}},
                      FindCase{"a#b", {}}, FindCase{"#C++", {{"C", 0, 2}}},
                      FindCase{"x,#tag", {{"tag", 2, 6}}}, FindCase{"x.#tag", {}},
                      FindCase{"\u00ab#mot\u00bb", {{"mot", 2, 6}}},
                      FindCase{"#\u00c9t\u00e9 #\u00e9t\u00e9",
                               {{"\u00c9t\u00e9", 0, 6}, {"\u00e9t\u00e9", 7, 13}}},
                      // No-break space and an ideographic space are white space; "#" after a letter is not.
                      FindCase{"a\u00a0#x\u3000#y\u00e9#z", {{"x", 3, 5}, {"y\u00e9", 8, 12}}},
                      FindCase{"#\u0661\u0662x", {{"\u0661\u0662x", 0, 6}}}, FindCase{"#_", {}},
                      FindCase{"!#a ?#b :#c ;#d [#e {#f \"#g '#h",
                               {{"a", 1, 3},
                                {"b", 5, 7},
                                {"c", 9, 11},
                                {"d", 13, 15},
                                {"e", 17, 19},
                                {"f", 21, 23},
                                {"g", 25, 27},
                                {"h", 29, 31}}},
                      FindCase{"line\r\n#next", {{"next", 6, 11}}}, FindCase{"#a#b", {{"a", 0, 2}}},
                      // An ill-formed byte is no letter and no opener; a tag stops before it.
                      FindCase{"\xff#x #y\xffz", {{"y", 4, 6}}}, FindCase{"#\xc3", {}}));

TEST(OpensHashtag, HoldsForExactlyTheElevenOpeners)
{
    // Going through a u32string rather than the literal itself keeps the terminating zero out of
    // the loop.
    for (char32_t c : std::u32string(U"([{,;:!?\"'\u00ab")) {
        EXPECT_TRUE(opens_hashtag(c)) << static_cast<uint32_t>(c);
    }
    for (char32_t c : std::u32string(U" .)]}-#a\u00bb\u2019<")) {
        EXPECT_FALSE(opens_hashtag(c)) << static_cast<uint32_t>(c);
    }
}

// A null expected value means that no hashtag is being typed at that byte offset, which differs
// from a hashtag whose typed part is still empty.
struct CursorCase
{
    std::string text;
    std::size_t cursor;
    std::optional<CursorHashtag> expected;
};

class HashtagAtCursor : public ::testing::TestWithParam<CursorCase>
{
};

TEST_P(HashtagAtCursor, GivesTheHashtagBeingTyped)
{
    const CursorCase& c = GetParam();
    EXPECT_EQ(hashtag_at_cursor(c.text, c.cursor), c.expected) << c.text << " @" << c.cursor;
}

// With "see #pro", cursor 5 stands just after the "#" and gives an empty typed part, while cursor
// 4 stands before it and gives nothing. "#12-" is accepted here with its trailing dash, since a
// tag being typed may still be going on.
INSTANTIATE_TEST_SUITE_P(
    Cases, HashtagAtCursor,
    ::testing::Values(CursorCase{"see #pro", 8, CursorHashtag{4, "pro"}},
                      CursorCase{"see #pro", 5, CursorHashtag{4, ""}},
                      CursorCase{"see #pro", 4, std::nullopt}, CursorCase{"a#b", 3, std::nullopt},
                      CursorCase{"#ab cd", 6, std::nullopt}, CursorCase{"#12-", 4, CursorHashtag{0, "12-"}},
                      CursorCase{"(#\u00e9t", 5, CursorHashtag{1, "\u00e9t"}},
                      // Inside the two bytes of "é", and beyond the end.
                      CursorCase{"#\u00e9t", 2, std::nullopt}, CursorCase{"#a", 3, std::nullopt},
                      CursorCase{"", 0, std::nullopt}, CursorCase{"x #a#b", 6, std::nullopt},
                      CursorCase{"#a b", 2, CursorHashtag{0, "a"}}, CursorCase{"\xff#a", 3, std::nullopt}));

TEST(UniqueTags, LowerCasesAndSortsByBytes)
{
    // Five spellings fold into two tags and a third stays single: "Été" with "été", "abc" with
    // "ABC". The capital sigma at the end of a word lowers to the final form, not the usual one.
    // Byte order puts "été" after "zoo" because its first byte is above ASCII.
    const auto tags =
        unique_tags(find_hashtags("#\u00c9t\u00e9 #\u00e9t\u00e9 #Zoo #abc #ABC #\u03a3\u039f\u03a3"));
    EXPECT_EQ(std::vector<std::string>(tags.begin(), tags.end()),
              (std::vector<std::string>{"abc", "zoo", "\u00e9t\u00e9", "\u03c3\u03bf\u03c2"}));
}

TEST(NoteHashtags, GivesTheUniqueTagsAsAList)
{
    EXPECT_EQ(note_hashtags("#\u00c9t\u00e9 #\u00e9t\u00e9"), std::vector<std::string>{"\u00e9t\u00e9"});
    EXPECT_TRUE(note_hashtags("").empty());
    EXPECT_EQ(note_hashtags("title\n#projet and #Maison"), (std::vector<std::string>{"maison", "projet"}));
}

} // namespace
