#pragma once
// Character classes, trimming and lower-casing of UTF-8 note text. Every analysis of note text uses
// these meanings, so that a hashtag, a word or a label is the same thing everywhere.
//
// Text that is not valid UTF-8 is never rejected: each byte that does not begin a well-formed
// sequence reads as one U+FFFD character of length 1, so offsets always stay inside the text.

#include <cstddef>
#include <string>
#include <string_view>

namespace tesmora::analysis {

inline constexpr char32_t replacement_char = 0xFFFD;

// One decoded character: its code point and the number of bytes it takes in the text.
struct DecodedChar
{
    char32_t cp = 0;
    std::size_t len = 0;
};

namespace detail {
DecodedChar decode_non_ascii_at(std::string_view text, std::size_t pos);
bool is_non_ascii_white_space(char32_t c);
} // namespace detail

// The character that begins at byte `pos` (pos < text.size()).
inline DecodedChar decode_at(std::string_view text, std::size_t pos)
{
    // Most note text is ASCII: that case stays inline in every scanning loop.
    const auto b = static_cast<unsigned char>(text[pos]);
    return b < 0x80 ? DecodedChar{b, 1} : detail::decode_non_ascii_at(text, pos);
}
// The character that ends just before byte `pos` (0 < pos <= text.size()).
DecodedChar decode_before(std::string_view text, std::size_t pos);
// Whether `pos` is a character boundary of the text (0 and text.size() are).
bool is_char_boundary(std::string_view text, std::size_t pos);
// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t c);
// Number of characters (Unicode scalar values) of the text.
std::size_t char_count(std::string_view text);
// The text's first `max_chars` characters (all of it when it has fewer).
std::string_view first_chars(std::string_view text, std::size_t max_chars);
// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF. The one check of the tree, for text from outside that must be refused when it is not.
bool is_valid_utf8(std::string_view bytes);
// The length of the well-formed character at `at` (by the rules of is_valid_utf8), or 0 when the
// bytes there are none.
std::size_t well_formed_length(std::string_view text, std::size_t at);

// Unicode White_Space.
inline bool is_white_space(char32_t c)
{
    return c < 0x80 ? c == ' ' || (c >= 0x09 && c <= 0x0D) : detail::is_non_ascii_white_space(c);
}
// Unicode Alphabetic.
bool is_letter(char32_t c);
// A letter, or a character of the general categories Nd, Nl, No.
bool is_alphanumeric(char32_t c);
// An alphanumeric character, "-", "/" or "_".
bool is_tag_char(char32_t c);
// Unicode Lowercase and Uppercase properties.
bool is_lowercase(char32_t c);
bool is_uppercase(char32_t c);

std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// Full Unicode lower-casing (one character may become several; a final capital sigma becomes the
// final sigma), independent of the process locale. Ill-formed bytes are copied unchanged.
std::string to_lower(std::string_view text);
// The byte length of to_lower of the text, without building it.
std::size_t lower_case_size(std::string_view text);
// Whether to_lower(text) holds `lowered_needle` (a text already lower-cased), without lower-casing
// the text unless a character in it could make the answer differ from reading its ASCII capitals
// as small letters: searching many notes then costs little more than reading them.
bool lowered_contains(std::string_view text, std::string_view lowered_needle);

} // namespace tesmora::analysis
