#include "import/html_entities.h"

#include "analysis/unicode.h"

#include <libxml/HTMLparser.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>

namespace tesmora::import {

namespace {

// The longest name the window takes ("thetasym") fits it with its '&' and ';'.
constexpr std::size_t reference_window = 10;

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
    if (ec != std::errc() || end != digits.data() + digits.size() || !is_scalar_value(value))
        return std::nullopt;
    return static_cast<char32_t>(value);
}

std::optional<char32_t> entity_value(std::string_view name)
{
    // A non-breaking space in a note is only ever meant as a space.
    if (name == "nbsp") return U' ';
    // XML's, which HTML 4 lacks.
    if (name == "apos") return U'\'';
    if (name.starts_with("#x")) return character_reference(name.substr(2), 16);
    if (name.starts_with("#")) return character_reference(name.substr(1), 10);
    if (name.empty()) return std::nullopt;
    const std::string terminated(name);
    const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(terminated.c_str()));
    if (entity == nullptr || !is_scalar_value(entity->value)) return std::nullopt;
    return static_cast<char32_t>(entity->value);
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
        const std::size_t semi = text.substr(amp, reference_window).find(';');
        if (semi != std::string_view::npos) {
            if (const auto c = entity_value(text.substr(amp + 1, semi - 1))) {
                analysis::append_utf8(out, *c);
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
