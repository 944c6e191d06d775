/*
 * Checks the text helpers that work on UTF-8 held in std::string: decoding, character classes,
 * trimming, lower-casing, counting, cutting and lower-cased search. Small tables of hand-picked
 * characters pin each helper, with ill-formed bytes mixed in, because text may hold any bytes and
 * no helper may skip or merge them. The search tests compare lowered_contains with
 * reference_contains, which lower-cases the whole text with to_lower first. So to_lower has to be
 * right before those comparisons mean anything.
 */
#include "analysis/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace a = tesmora::analysis;

namespace {

// An ill-formed sequence is consumed one byte at a time, so a decoder stepping by len moves
// forward even over broken text. The overlong "\xc0\xaf" has two bytes but gives len 1, and its
// second byte is then read as a character of its own.
TEST(Decode, ReadsEachIllFormedByteAsOneReplacementCharacter)
{
    const std::pair<std::string, std::size_t> cases[] = {
        {"a", 1},
        {"\u00e9", 2},
        {"\u20ac", 3},
        {"\U0001F600", 4},
        {"\xc3", 1},
        {"\xc0\xaf", 1},         // overlong "/"
        {"\xed\xa0\x80", 1},     // surrogate
        {"\xf4\x90\x80\x80", 1}, // beyond U+10FFFF
        {"\x80", 1},
        {"\xe2\x82", 1},
    };
    for (const auto& [text, len] : cases) {
        EXPECT_EQ(a::decode_at(text, 0).len, len) << text;
        // The ASCII case "a" also has len 1 but is well formed, so only one-byte results that
        // start at 0x80 or above must give the replacement character.
        if (len == 1 && static_cast<unsigned char>(text[0]) >= 0x80) {
            EXPECT_EQ(a::decode_at(text, 0).cp, a::replacement_char);
        }
    }
    EXPECT_EQ(a::decode_before("x\u20ac", 4).cp, U'\u20ac');
    EXPECT_EQ(a::decode_before("x\u20ac", 4).len, 3u);
    // Going backwards follows the same rule: a cut-off sequence, or a run of continuation bytes
    // longer than any UTF-8 character, is stepped over one byte at a time.
    EXPECT_EQ(a::decode_before("\xe2\x82", 2).len, 1u);
    EXPECT_EQ(a::decode_before("\x80\x80\x80\x80\x80", 5).len, 1u);
}

TEST(IsCharBoundary, RefusesTheInsideOfAWellFormedCharacter)
{
    // Byte offsets: "a" at 0, the two-byte letter at 1 and 2, the three-byte sign at 3 to 5, the
    // cut-off pair at 6 and 7, "z" at 8, and the end at 9. Offsets 2, 4 and 5 fall inside
    // characters. The end itself counts as a boundary, but one past it does not.
    const std::string text = "a\u00e9\u20ac\xe2\x82z";
    EXPECT_TRUE(a::is_char_boundary(text, 0));
    EXPECT_TRUE(a::is_char_boundary(text, 1));
    EXPECT_FALSE(a::is_char_boundary(text, 2));
    EXPECT_TRUE(a::is_char_boundary(text, 3));
    EXPECT_FALSE(a::is_char_boundary(text, 4));
    EXPECT_FALSE(a::is_char_boundary(text, 5));
    EXPECT_TRUE(a::is_char_boundary(text, 6));
    EXPECT_TRUE(a::is_char_boundary(text, 7)); // a lone continuation byte stands for itself
    EXPECT_TRUE(a::is_char_boundary(text, text.size()));
    EXPECT_FALSE(a::is_char_boundary(text, text.size() + 1));
}

TEST(CharacterClasses, FollowUnicode)
{
    for (char32_t c :
         std::u32string(U"\t\n\v\f\r \u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000")) {
        EXPECT_TRUE(a::is_white_space(c)) << static_cast<uint32_t>(c);
    }
    // The zero-width space U+200B and the byte order mark U+FEFF look blank but lack the Unicode
    // White_Space property.
    for (char32_t c : std::u32string(U"a\u200b\ufeffx-")) {
        EXPECT_FALSE(a::is_white_space(c)) << static_cast<uint32_t>(c);
    }
    EXPECT_TRUE(a::is_letter(U'\u00e9'));
    EXPECT_TRUE(a::is_letter(U'\u65e5'));
    EXPECT_FALSE(a::is_letter(U'1'));
    EXPECT_TRUE(a::is_alphanumeric(U'\u0661')); // Nd
    EXPECT_TRUE(a::is_alphanumeric(U'\u2160')); // Nl
    EXPECT_TRUE(a::is_alphanumeric(U'\u00bd')); // No
    EXPECT_FALSE(a::is_alphanumeric(U'_'));
    // Ill-formed bytes decode to the replacement character, so this also keeps them from counting
    // as part of a word.
    EXPECT_FALSE(a::is_alphanumeric(a::replacement_char));
    EXPECT_TRUE(a::is_tag_char(U'_'));
    EXPECT_TRUE(a::is_tag_char(U'/'));
    EXPECT_FALSE(a::is_tag_char(U'.'));
    EXPECT_TRUE(a::is_lowercase(U'\u00df'));
    EXPECT_TRUE(a::is_uppercase(U'\u00c9'));
    // An ideograph is a letter without case, so being a letter does not imply being upper or lower
    // case.
    EXPECT_FALSE(a::is_uppercase(U'\u65e5'));
}

// White space inside the text stays, as in "x y". The invalid byte \xff is not white space, so
// trimming stops at it and returns it unchanged.
TEST(Trim, RemovesUnicodeWhiteSpaceOnly)
{
    EXPECT_EQ(a::trim("\u00a0\t x y \u3000\r"), "x y");
    EXPECT_EQ(a::trim_start("  x "), "x ");
    EXPECT_EQ(a::trim_end("  x \u202f"), "  x");
    EXPECT_EQ(a::trim("\u200bx"), "\u200bx");
    EXPECT_EQ(a::trim(" \xff "), "\xff");
    EXPECT_EQ(a::trim(""), "");
}

TEST(ToLower, UsesFullMappingsIndependentOfTheLocale)
{
    EXPECT_EQ(a::to_lower("ABC d\u00c9"), "abc d\u00e9");
    EXPECT_EQ(a::to_lower("\u0130"), "i\u0307"); // one character becomes two
    EXPECT_EQ(a::to_lower("I"), "i");            // never the Turkish dotless i
    // A capital sigma becomes the final form only when it ends a word, after another letter. The
    // last one stands alone after a space, so it takes the ordinary small form. Lower-casing
    // character by character without looking at the neighbours would get this wrong.
    EXPECT_EQ(a::to_lower("\u03a3\u039f\u03a3 \u03a3"), "\u03c3\u03bf\u03c2 \u03c3"); // final sigma
    EXPECT_EQ(a::to_lower("\u00c9\xff\xc3X"), "\u00e9\xff\xc3x");                     // ill-formed bytes kept
    EXPECT_EQ(a::to_lower(""), "");
}

TEST(LowerCaseSize, IsTheSizeOfTheLowerCasedText)
{
    // The samples include characters whose UTF-8 length changes. U+2126 goes from 3 bytes to 2 and
    // U+023A from 2 to 3, so the size of the input cannot stand in for the size of the result.
    for (std::string text : {"", "ABC", "\u0130x", "\u2126", "\u023a", "\u00c9\xff", "\u03a3\u039f\u03a3"}) {
        EXPECT_EQ(a::lower_case_size(text), a::to_lower(text).size()) << text;
    }
    EXPECT_EQ(a::lower_case_size("\u2126\u023a"), 5u); // one shrinks, one grows: same total
}

// The limit counts characters, not bytes: 3 characters of the first text take 5 bytes. A limit
// beyond the end gives the whole text.
TEST(FirstChars, CutsAtCharacterBoundaries)
{
    EXPECT_EQ(a::first_chars("\u00e9t\u00e9 au caf\u00e9", 3), "\u00e9t\u00e9");
    EXPECT_EQ(a::first_chars("a\U0001F600b", 2), "a\U0001F600");
    EXPECT_EQ(a::first_chars("ab", 5), "ab");
    EXPECT_EQ(a::first_chars("ab", 0), "");
    EXPECT_EQ(a::first_chars("", 3), "");
}

TEST(CharCount, CountsScalarValues)
{
    EXPECT_EQ(a::char_count("a\u00e9\u20ac\U0001F600"), 4u);
    // Each ill-formed byte counts as one character, in step with how decode_at reads it.
    EXPECT_EQ(a::char_count("\xff\xfe"), 2u);
}

std::string utf8(char32_t c)
{
    std::string out;
    tesmora::analysis::append_utf8(out, c);
    return out;
}

// The needle must already be lower-cased, since only the text is converted here. An empty needle
// is found in any text, even an empty one, because find then returns 0.
bool reference_contains(const std::string& text, const std::string& lowered_needle)
{
    return a::to_lower(text).find(lowered_needle) != std::string::npos;
}

TEST(LoweredContains, AnswersAsLowerCasingTheWholeText)
{
    struct Case
    {
        std::string text, needle;
    };
    const std::vector<Case> cases = {
        {"Réunion de projet", "réu"},
        {"RÉUNION", "réunion"},
        {"RÉUNION", "union"},
        {"\u00c9t\u00e9", "\u00e9t\u00e9"},
        {"abc", ""},
        {"", "a"},
        {"A", "ab"},
        {"xX", "xx"},
        {"Mot \u0130stanbul", "i"},
        {"\u0130x", "ix"},
        {"\u0130x", "i\u0307x"},
        {"\u212a", "k"},
        {"\u212a\u212a", "kk"},
        {"\u03a3\u039f\u03a3 ", "\u03c3\u03bf\u03c2"},
        {"\u03a3\u039f\u03a3 ", "\u03bf\u03c3"},
        {"\u2126mega", "\u03c9m"},
        {"caf\xc3X", "\xc3x"},
        {"\xff\xfeZ", "\xfez"},
        {"ǅemal", "ǆe"},
        {"#Plage et mer", "#plage"},
        {"la plage", "#plage"},
        {"aaaaab", "aab"},
        {"ÉCOLE", "cole"},
        // The needle's bytes beyond ASCII met where it does not fit, before its start or past the
        // end of the text, and where it does, at either end.
        {"éunion", "réunion"},
        {"Réunio", "réunion"},
        {"RRéunion", "réunion"},
        {"réunioN", "réunion"},
        {"XrÉunion réUNION", "réunion"},
        {"é é é é é é é é é é é é é é é é é réu", "réu"},
        {"rèunion ré", "réunion"},
        {"é", "é"},
        {"xé", "é"},
        {"ééé", "éé"},
        {"déjà vu, DÉJÀ VU", "déjà vu"},
        // The rarest letter of the needle met in either case, wherever it stands in it.
        {"Le ZOO de Zurich", "de zu"},
        {"puzZle", "uzzl"},
        {"AZ", "az"},
        {"aZ", "zz"},
        {"Zé", "zé"},
        {"ZÉ", "zé"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a::lowered_contains(c.text, c.needle), reference_contains(c.text, c.needle))
            << c.text << " / " << c.needle;
    }
}

TEST(LoweredContains, AgreesWithLowerCasingOnMixedTexts)
{
    // Pieces that lower-casing treats in every way: ASCII capitals, accented capitals, a character
    // that becomes two, one whose small form is ASCII, the sigma and its neighbours, ill-formed bytes.
    const std::vector<std::string> pieces = {"a",      "A",      "b",      "K",      "i", "I",      "\u00e9",
                                             "\u00c9", "\u0130", "\u0307", "\u212a", "k", "\u03a3", "\u03c3",
                                             "\u03c2", " ",      "\xc3",   "\xff",   "ß", "ẞ"};
    // A fixed seed makes each run try the same 4000 pairs, so a failure can be reproduced.
    std::mt19937 rng(5);
    for (int round = 0; round < 4000; ++round) {
        std::string text, needle_source;
        // Texts have 0 to 11 pieces and needles 1 to 3, short enough for both matches and near
        // misses to turn up.
        for (int n = int(rng() % 12); n > 0; --n)
            text += pieces[rng() % pieces.size()];
        for (int n = 1 + int(rng() % 3); n > 0; --n)
            needle_source += pieces[rng() % pieces.size()];
        // The needle is lower-cased on its own, so a sigma at its end can take the final form
        // while the same sigma inside the text does not. The search has to give the reference's
        // answer in that case too.
        const std::string needle = a::to_lower(needle_source);
        ASSERT_EQ(a::lowered_contains(text, needle), reference_contains(text, needle))
            << text << " / " << needle;
    }
}

TEST(LoweredContains, KnowsEveryCharacterThatLowerCasingChanges)
{
    // What the search relies on: a non-ASCII character of the text can make the lower-cased text
    // hold ASCII only through two characters, and any other change is seen.
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        // Surrogates are not scalar values and have no UTF-8 form, so they are left out of the
        // sweep.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string lowered = a::to_lower(utf8(c));
        const bool has_ascii = std::any_of(lowered.begin(), lowered.end(),
                                           [](char b) { return static_cast<unsigned char>(b) < 0x80; });
        // Only U+0130 (to "i" and U+0307) and U+212A (to "k") may bring in an ASCII byte. If a
        // newer Unicode table added a third, this would fail and show that the search's assumption
        // no longer holds.
        if (has_ascii) {
            EXPECT_TRUE(c == 0x130 || c == 0x212A) << std::hex << uint32_t(c);
        }
        // And every character that lower-casing changes is known to change.
        if (lowered != utf8(c)) {
            EXPECT_TRUE(a::lowered_contains(utf8(c), lowered)) << std::hex << uint32_t(c);
        }
    }
}

} // namespace
