#include "analysis/unicode.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace tesmora::analysis {

namespace {

bool is_continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

bool is_ascii(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

DecodedChar detail::decode_non_ascii_at(std::string_view text, std::size_t pos)
{
    const auto b0 = static_cast<unsigned char>(text[pos]);
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return {replacement_char, 1};
    }
    if (text.size() - pos < len) {
        return {replacement_char, 1};
    }
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if (!is_continuation(b)) {
            return {replacement_char, 1};
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are no characters.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return {replacement_char, 1};
    }
    return {cp, len};
}

DecodedChar decode_before(std::string_view text, std::size_t pos)
{
    const std::size_t lowest = pos >= 4 ? pos - 4 : 0;
    for (std::size_t p = pos - 1;; --p) {
        if (!is_continuation(static_cast<unsigned char>(text[p]))) {
            const DecodedChar c = decode_at(text, p);
            if (p + c.len == pos) {
                return c;
            }
            break;
        }
        if (p == lowest) {
            break;
        }
    }
    return {replacement_char, 1};
}

bool is_char_boundary(std::string_view text, std::size_t pos)
{
    if (pos == 0 || pos >= text.size()) {
        return pos <= text.size();
    }
    if (!is_continuation(static_cast<unsigned char>(text[pos]))) {
        return true;
    }
    // A continuation byte is a boundary only when no well-formed character spans across it.
    const std::size_t lowest = pos >= 3 ? pos - 3 : 0;
    for (std::size_t p = pos - 1;; --p) {
        if (!is_continuation(static_cast<unsigned char>(text[p]))) {
            return p + decode_at(text, p).len <= pos;
        }
        if (p == lowest) {
            return true;
        }
    }
}

void append_utf8(std::string& out, char32_t c)
{
    const auto v = static_cast<uint32_t>(c);
    if (v < 0x80) {
        out += static_cast<char>(v);
    } else if (v < 0x800) {
        out += static_cast<char>(0xC0 | (v >> 6));
        out += static_cast<char>(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        out += static_cast<char>(0xE0 | (v >> 12));
        out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (v & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (v >> 18));
        out += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (v & 0x3F));
    }
}

std::size_t char_count(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += decode_at(text, pos).len) {
        ++count;
    }
    return count;
}

std::string_view first_chars(std::string_view text, std::size_t max_chars)
{
    std::size_t at = 0, chars = 0;
    while (at < text.size() && chars < max_chars) {
        ++at;
        while (at < text.size() && !is_char_boundary(text, at))
            ++at;
        ++chars;
    }
    return text.substr(0, at);
}

bool detail::is_non_ascii_white_space(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_letter(char32_t c)
{
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_alphanumeric(char32_t c)
{
    if (c < 0x80) {
        return (c >= '0' && c <= '9') || is_letter(c);
    }
    if (is_letter(c)) {
        return true;
    }
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_tag_char(char32_t c)
{
    return c == '-' || c == '/' || c == '_' || is_alphanumeric(c);
}

bool is_lowercase(char32_t c)
{
    if (c < 0x80) {
        return c >= 'a' && c <= 'z';
    }
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

bool is_uppercase(char32_t c)
{
    if (c < 0x80) {
        return c >= 'A' && c <= 'Z';
    }
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

std::string_view trim_start(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const DecodedChar c = decode_at(text, pos);
        if (!is_white_space(c.cp)) {
            break;
        }
        pos += c.len;
    }
    return text.substr(pos);
}

std::string_view trim_end(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0) {
        const DecodedChar c = decode_before(text, end);
        if (!is_white_space(c.cp)) {
            break;
        }
        end -= c.len;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text)
{
    return trim_end(trim_start(text));
}

namespace {

// The root locale: lower-casing must not follow the process locale (Turkish dotless i).
void lower_into(std::string_view text, icu::ByteSink& sink, UErrorCode& status)
{
    // ICU takes 32-bit lengths; a negative one would make it read up to a NUL byte.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        status = U_INDEX_OUTOFBOUNDS_ERROR;
        return;
    }
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink,
                              nullptr, status);
}

} // namespace

std::string to_lower(std::string_view text)
{
    if (is_ascii(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    }
    std::string out;
    out.reserve(text.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    lower_into(text, sink, status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    return out;
}

std::size_t lower_case_size(std::string_view text)
{
    if (is_ascii(text)) {
        return text.size();
    }
    class CountingSink : public icu::ByteSink
    {
    public:
        void Append(const char*, int32_t n) override { size += static_cast<std::size_t>(n); }
        std::size_t size = 0;
    };
    CountingSink sink;
    UErrorCode status = U_ZERO_ERROR;
    lower_into(text, sink, status);
    return U_SUCCESS(status) ? sink.size : text.size();
}

std::size_t well_formed_length(std::string_view text, std::size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
    const unsigned char c = *p;
    if (c < 0x80) return 1;
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - at < len) return 0;
    if (p[1] < lo || p[1] > hi) return 0;
    for (std::size_t i = 2; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
    }
    return len;
}

bool is_valid_utf8(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t len = well_formed_length(bytes, at);
        if (len == 0) return false;
        at += len;
    }
    return true;
}

namespace {

// Up to this many bytes, a needle is looked for byte by byte from each place its first byte is met:
// the quickest for the short texts of searches, and at worst this many comparisons per byte. A
// longer needle is looked for with the Boyer-Moore searcher, whose time grows with the text and the
// needle, not with their product (a needle of one repeated letter over a text of it).
constexpr std::size_t short_needle = 64;

bool holds(std::string_view text, std::string_view needle)
{
    if (needle.size() <= short_needle) return text.find(needle) != std::string_view::npos;
    return std::search(text.begin(), text.end(), std::boyer_moore_searcher(needle.begin(), needle.end())) !=
           text.end();
}

bool folded_equal(const char* text, std::string_view needle)
{
    for (std::size_t i = 0; i < needle.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != needle[i]) return false;
    }
    return true;
}

// About how often note text (French and English) holds a byte, in both cases for a letter, per
// thousand bytes: the letters by their use in both languages, a byte beyond ASCII as the accented
// letters' lead byte and as one of their continuation bytes (é, è, à, ç... each far rarer than the
// common letters, a continuation byte shared by fewer characters than a lead byte).
constexpr std::array<uint8_t, 256> byte_frequencies = [] {
    std::array<uint8_t, 256> table{};
    constexpr std::array<uint8_t, 26> letters = {
        // a   b  c   d   e    f   g  h  i   j  k  l   m   n   o   p   q   r   s   t   u   v   w  x  y  z
        70, 10, 30, 35, 140, 12, 10, 25, 65, 4, 2, 50, 26, 65, 55, 25, 7, 60, 65, 65, 45, 13, 4, 4, 6, 2};
    for (std::size_t b = 0; b < table.size(); ++b)
        table[b] = b >= 0xC0 ? 30 : b >= 0x80 ? 15 : 10; // digits, punctuation, line ends: 10
    for (std::size_t k = 0; k < letters.size(); ++k)
        table['a' + k] = letters[k];
    table[' '] = 160;
    return table;
}();

int byte_frequency(char c)
{
    return byte_frequencies[static_cast<unsigned char>(c)];
}

// Whether the text, its ASCII capitals read as small letters and every other byte as it is, holds
// the needle.
bool ascii_folded_contains(std::string_view text, std::string_view needle)
{
    if (needle.size() > text.size()) return false;
    if (needle.size() > short_needle) {
        std::string folded(text);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return holds(folded, needle);
    }
    // The search stops at each place of one byte of the needle, in both cases for a letter: the
    // byte that note text holds least often.
    std::size_t anchor = 0;
    for (std::size_t i = 1; i < needle.size(); ++i) {
        if (byte_frequency(needle[i]) < byte_frequency(needle[anchor])) anchor = i;
    }
    const char small = needle[anchor];
    const bool letter = small >= 'a' && small <= 'z';
    const char capital = letter ? static_cast<char>(small - 'a' + 'A') : small;
    // One past the anchor's last place where the whole needle still fits.
    const char* end = text.data() + (text.size() - needle.size()) + anchor + 1;
    auto find = [end](const char* from, char c) {
        return from < end
                   ? static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(end - from)))
                   : nullptr;
    };
    const char* small_at = find(text.data() + anchor, small);
    const char* capital_at = letter ? find(text.data() + anchor, capital) : nullptr;
    while (small_at || capital_at) {
        const bool small_first = small_at && (!capital_at || small_at < capital_at);
        const char* at = small_first ? small_at : capital_at;
        if (folded_equal(at - anchor, needle)) return true;
        if (small_first)
            small_at = find(at + 1, small);
        else
            capital_at = find(at + 1, capital);
    }
    return false;
}

// Whether the text holds one of the two characters whose small form holds ASCII letters (İ gives
// "i̇", the Kelvin sign "k"). Their lead bytes are never a part of another character, even in
// ill-formed text: finding their bytes anywhere is finding them, at the speed of a byte search.
bool lowers_to_ascii_letters(std::string_view text)
{
    return text.find("\xC4\xB0") != std::string_view::npos ||
           text.find("\xE2\x84\xAA") != std::string_view::npos;
}

// The longest run of ASCII bytes of the text.
std::string_view longest_ascii_run(std::string_view text)
{
    std::string_view longest;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = pos;
        while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80)
            ++end;
        if (end - pos > longest.size()) longest = text.substr(pos, end - pos);
        pos = end + 1;
    }
    return longest;
}

// Whether lower-casing turns some non-ASCII character of the text into something else; for an
// ASCII needle only the two characters whose lower case holds ASCII letters count (İ gives "i̇",
// the Kelvin sign "k").
bool lowering_changes_non_ascii(std::string_view text, bool ascii_needle)
{
    if (ascii_needle) return lowers_to_ascii_letters(text);
    for (std::size_t pos = 0; pos < text.size();) {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            ++pos;
            // Most of a note is ASCII: eight bytes at a time.
            for (uint64_t word = 0; pos + sizeof word <= text.size(); pos += sizeof word) {
                std::memcpy(&word, text.data() + pos, sizeof word);
                if (word & 0x8080808080808080ULL) break;
            }
            continue;
        }
        const DecodedChar c = decode_at(text, pos);
        pos += c.len;
        if (c.cp == replacement_char && c.len == 1) continue; // an ill-formed byte stays as it is
        if (u_hasBinaryProperty(static_cast<UChar32>(c.cp), UCHAR_CHANGES_WHEN_LOWERCASED)) return true;
    }
    return false;
}

} // namespace

bool lowered_contains(std::string_view text, std::string_view lowered_needle)
{
    if (lowered_needle.empty()) return true;
    // Lower-casing maps every character by itself except a capital sigma, whose form depends on its
    // neighbours; a lower-cased needle holds none. So a place where the text, read with small ASCII
    // letters, holds the needle is a place where the lower-cased text holds it too.
    if (!is_valid_utf8(lowered_needle)) return holds(to_lower(text), lowered_needle);
    if (ascii_folded_contains(text, lowered_needle)) return true;
    const bool ascii_needle = is_ascii(lowered_needle);
    // Other characters lower-case to no ASCII: without those two, the ASCII pieces of the needle
    // are in the text as they are in the lower-cased text, ASCII capitals read as small letters.
    if (!ascii_needle) {
        if (const std::string_view run = longest_ascii_run(lowered_needle);
            !run.empty() && !ascii_folded_contains(text, run) && !lowers_to_ascii_letters(text))
            return false;
    }
    if (!lowering_changes_non_ascii(text, ascii_needle)) return false;
    return holds(to_lower(text), lowered_needle);
}

} // namespace tesmora::analysis
