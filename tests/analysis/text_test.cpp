/*
 * Checks the functions that read plain note text for display: counting words, making a title from
 * a body, reading headings and list items, and collapsing text into a one-line preview. The tests
 * are tables of input and expected output, with ill-formed bytes and multi-byte characters among
 * the rows. Limits are counted in characters, not bytes. For headings and list items a null result
 * means the line is not of that kind, which is kept apart from an empty text.
 */
#include "analysis/list_items.h"
#include "analysis/titles.h"
#include "analysis/words.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using tesmora::analysis::collapse_words;
using tesmora::analysis::heading_text;
using tesmora::analysis::strip_list_marker;
using tesmora::analysis::title_from_body;
using tesmora::analysis::word_count;

namespace {

TEST(WordCount, CountsPiecesHoldingALetterOrDigit)
{
    // Pieces are cut at white space only, so "l'été" and "mot—suite" are one word each, and a
    // piece with no letter or digit, such as "-" or "—", counts for nothing. The literal with
    // "\x0b" is split in two because a hex escape would otherwise take in the "cd" after it.
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0},
        {"   \n\t ", 0},
        {"- [ ] acheter du pain", 3},
        {"\u2014 \u2026 ---", 0},
        {"l'\u00e9t\u00e9 2024", 2},
        {"a\u00a0b\u202fc\u3000d", 4},
        {"mot\u2014suite fin", 2},
        {"ab\x0b"
         "cd\r\nef",
         3},
        {"\u2022 item \u2022", 1},
        {"\u0661\u0662 \u2160 \u00bd", 3}, // Arabic-Indic digits (Nd), Roman numeral (Nl), one half (No)
        {"mot\r\nsuite", 2},
        {"\xff\xfe abc \xff", 1},
        {"\u65e5\u672c\u8a9e \u00e9", 2},
    };
    for (const auto& [text, words] : cases) {
        EXPECT_EQ(word_count(text), words) << text;
    }
}

TEST(WordCount, TickingATaskCountsTheSame)
{
    // The "x" of a ticked box is a letter standing alone in its piece and would add one to the
    // count unless the box is left out. In "- [ ]payé" the box is joined to the word, and the
    // count still has to stay the same.
    const std::pair<std::string, std::string> open_and_ticked[] = {
        {"- [ ] acheter du pain", "- [x] acheter du pain"},
        {"* [ ] appeler", "* [X] appeler"},
        {"- [ ]pay\u00e9", "- [x]pay\u00e9"},
        {"+ [ ]", "+ [x]"},
        {"intro\n- [ ] a\n- [ ] b\r\nfin", "intro\n- [x] a\n- [X] b\r\nfin"},
    };
    for (const auto& [open, ticked] : open_and_ticked) {
        EXPECT_EQ(word_count(ticked), word_count(open)) << ticked;
    }
    EXPECT_EQ(word_count("- [x] acheter du pain"), 3u);
    // Only the box alone is left out: a word that holds an x in brackets still counts.
    EXPECT_EQ(word_count("[x]y [x"), 2u);
}

TEST(TitleFromBody, TakesTheFirstNonBlankLineWithoutMarks)
{
    // Only the first line that is not blank is considered: "---" is such a line, so the title is
    // empty and "Texte" is not tried. Leading marks go together with the spaces between them, as
    // in "- - Plan", but an open box is kept.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"\n\n  # Courses de la semaine  \nsuite", "Courses de la semaine"},
        {"## Plan", "Plan"},
        {"** Plan", "Plan"},
        {"- - Plan", "Plan"},
        {"---\nTexte", ""},
        {"  \r\n\t\r\nBonjour\r\n", "Bonjour"},
        {"\u00a0\u00a0Caf\u00e9", "Caf\u00e9"},
        {"- [ ] acheter", "[ ] acheter"},
    };
    for (const auto& [body, title] : cases) {
        EXPECT_EQ(title_from_body(body), title) << body;
    }
}

TEST(TitleFromBody, CutsAfter48CharactersWithAnEllipsis)
{
    std::string line;
    for (int i = 0; i < 60; ++i) {
        line += "\u00e9"; // two bytes each: the cut must count characters
    }
    // The longest title that stays uncut is 48 characters, here 96 bytes. One character more, and
    // the first 48 are kept with an ellipsis added.
    std::string expected;
    for (int i = 0; i < 48; ++i) {
        expected += "\u00e9";
    }
    EXPECT_EQ(title_from_body(line + "\nsuite"), expected + "\u2026");
    EXPECT_EQ(title_from_body(expected), expected);
    EXPECT_EQ(title_from_body(expected + "x"), expected + "\u2026");
}

TEST(HeadingText, NeedsOneToSixHashesAndASpace)
{
    // The space after the hashes is required and a tab does not replace it. "# " is a heading with
    // empty text, not a missing one, so the space is seen before the end of the line is trimmed.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"  ## Plan  ", "Plan"},     {"# ", ""},          {"###### six", "six"},  {"#Plan", std::nullopt},
        {"####### x", std::nullopt}, {"#", std::nullopt}, {"#\tx", std::nullopt}, {"", std::nullopt},
        {"\t# Titre", "Titre"},
    };
    for (const auto& [line, text] : cases) {
        const auto got = heading_text(line);
        EXPECT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, text) << line;
    }
}

TEST(StripListMarker, FindsTheItemTextAfterAMarker)
{
    // The arrow is tried before the dash, so "-> x" gives "x"; with nothing after the arrow only
    // the dash is removed and ">" is left. Numbers may have up to three digits and letters only
    // one, and both need a space after the sign, unlike "•". A task line is not a list item,
    // though "- [] x" is, as its box has no space. Trailing space in the item is kept.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"-> x", "x"},
        {"->", ">"},
        {"\u2022 caf\u00e9", "caf\u00e9"},
        {"  \u2022caf\u00e9 ", "caf\u00e9 "},
        {"o item", "item"},
        {"a) x", "x"},
        {"12. x", "x"},
        {"B- x", "x"},
        {"123) x", "x"},
        {"[] x", "x"},
        {"\u2610 box", "box"},
        {"\u2192 arrow", "arrow"},
        {"=> y", "y"},
        {"\u2013 dash", "dash"},
        {"> quote", "quote"},
        {"* star", "star"},
        {"+ plus", "plus"},
        {"- [] x", "[] x"},
        {"- [ ] x", std::nullopt},
        {"", std::nullopt},
        {"- -", std::nullopt},
        {"---", std::nullopt},
        {"=>", std::nullopt},
        {"1234. x", std::nullopt},
        {"ab) x", std::nullopt},
        {"1.x", std::nullopt},
        {"12 x", std::nullopt},
        {"o ", std::nullopt},
        {"o", std::nullopt},
        {"plain text", std::nullopt},
        {"1. ", std::nullopt},
        {"\xff item", std::nullopt},
    };
    for (const auto& [line, item] : cases) {
        const auto got = strip_list_marker(line);
        EXPECT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, item) << line;
    }
}

} // namespace

// Runs of white space become one space and those at both ends vanish. A single word longer than
// the limit is cut inside the word.
TEST(CollapseWords, JoinsWordsWithOneSpaceAndCutsAtACharacterCount)
{
    EXPECT_EQ(collapse_words("  un\n\n deux\tTrois  ", 90), "un deux Trois");
    const std::string accents(200, 'x');
    std::string long_accented;
    for (int i = 0; i < 100; ++i)
        long_accented += "é";
    EXPECT_EQ(collapse_words(accents, 90), std::string(90, 'x'));
    EXPECT_EQ(collapse_words(long_accented, 90).size(), 180u); // 90 characters of 2 bytes
    EXPECT_EQ(collapse_words("", 90), "");
}

TEST(CollapseWords, CountsTheJoiningSpacesAndReadsEveryWhiteSpace)
{
    struct Case
    {
        std::string text;
        std::size_t max_chars;
        std::string preview;
    };
    // "abc def" collapses to seven characters, of which the fourth is the joining space: a limit
    // of 4 gives "abc " and 5 gives "abc d". In the row with "\xFF\xFE" the limit of 3 is used up
    // by "a" and the two bytes. A lone "\xC3" does not swallow the space after it, so the words
    // still separate.
    const std::vector<Case> cases = {
        // The joining space is one of the characters: the cut may fall on it, and drops it.
        {"abc def", 4, "abc "},
        {"abc def", 3, "abc"},
        {"abc def", 5, "abc d"},
        {"abc   def", 7, "abc def"},
        {"abc", 0, ""},
        // White space beyond ASCII: no-break space, ideographic space, line separator.
        {"un\u00A0deux\u3000trois\u2028quatre", 90, "un deux trois quatre"},
        {"\u00A0\u00A0\t\u00A0", 90, ""},
        // Ill-formed bytes are characters of one byte each, copied as they are.
        {"a\xFF\xFE"
         "b c",
         3, "a\xFF\xFE"},
        {"\xC3 \xC3\xA9", 90, "\xC3 \xC3\xA9"},
        // A character of four bytes counts once.
        {"\U0001F600\U0001F600 x", 2, "\U0001F600\U0001F600"},
    };
    for (const auto& [text, max_chars, preview] : cases)
        EXPECT_EQ(collapse_words(text, max_chars), preview) << text << " / " << max_chars;
}
