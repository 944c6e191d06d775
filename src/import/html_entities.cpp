/*
 * Decodes in one pass from left to right: text up to the next '&' is copied, then the bytes up to
 * a nearby ';' are tried as a reference. What a reference gives is appended and not scanned again,
 * so "&amp;lt;" becomes "&lt;" and not "<". When nothing matches, only the '&' is copied and the
 * scan resumes right after it, so a reference further on is still found.
 */
#include "import/html_entities.h"

#include "analysis/unicode.h"
#include "import/html_entity_names.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>

namespace tesmora::import {

namespace {

// The longest name fits the window with its '&' and ';'.
constexpr std::size_t reference_window = longest_entity_name + 2;

// Surrogates (D800 to DFFF) and values above 10FFFF are no characters and must not reach the UTF-8
// encoder.
bool is_scalar_value(uint32_t value)
{
    return value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
}

std::optional<char32_t> character_reference(std::string_view digits, int base)
{
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        const bool ok =
            base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
        if (!ok) return std::nullopt;
    }
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // A number too large for 32 bits sets ec, so it is refused instead of wrapping round to some
    // other character.
    if (ec != std::errc() || end != digits.data() + digits.size() || !is_scalar_value(value))
        return std::nullopt;
    return static_cast<char32_t>(value);
}

// The text a reference stands for: a character reference's character, a named entity's text.
std::optional<std::string> reference_text(std::string_view name)
{
    // A non-breaking space in a note is only ever meant as a space.
    if (name == "nbsp") return " ";
    std::optional<char32_t> c;
    if (name.starts_with("#x") || name.starts_with("#X"))
        c = character_reference(name.substr(2), 16);
    else if (name.starts_with("#"))
        c = character_reference(name.substr(1), 10);
    else if (const auto text = named_entity_text(name))
        return std::string(*text);
    if (!c) return std::nullopt;
    std::string out;
    analysis::append_utf8(out, *c);
    return out;
}

} // namespace

std::string decode_html_entities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, amp - pos));
        // semi counts from the '&': in "&lt;" it is 3, so the name is the 2 bytes after the '&'
        // and the scan resumes at amp + 4.
        const std::size_t semi = text.substr(amp, reference_window).find(';');
        if (semi != std::string_view::npos) {
            if (const auto decoded = reference_text(text.substr(amp + 1, semi - 1))) {
                out += *decoded;
                pos = amp + semi + 1;
                continue;
            }
        }
        out += '&';
        pos = amp + 1;
    }
    return out;
}

} // namespace tesmora::import
