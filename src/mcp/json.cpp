#include "mcp/json.h"

#include "analysis/unicode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tesmora::mcp {

namespace {

// The bytes a JSON string cannot hold as they are, and those that begin a character beyond ASCII.
constexpr std::array<bool, 256> looked_at_bytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[static_cast<std::size_t>(c)] = true;
    for (int c = 0x80; c < 0x100; ++c)
        table[static_cast<std::size_t>(c)] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

// How the quotation mark, the reverse solidus and each control character are written.
struct Escape
{
    std::array<char, 6> text{};
    std::size_t length = 0;
};

constexpr std::array<Escape, 0x80> escapes = [] {
    std::array<Escape, 0x80> table{};
    constexpr const char* hex = "0123456789abcdef";
    for (int c = 0; c < 0x20; ++c) {
        table[static_cast<std::size_t>(c)] = {{'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]}, 6};
    }
    const auto shortly = [&table](unsigned char c, char letter) { table[c] = {{'\\', letter}, 2}; };
    shortly('"', '"');
    shortly('\\', '\\');
    shortly('\b', 'b');
    shortly('\f', 'f');
    shortly('\n', 'n');
    shortly('\r', 'r');
    shortly('\t', 't');
    return table;
}();

// Of eight bytes read in memory order (little-endian), the high bit of each that needs a look: a
// control character, a quotation mark, a reverse solidus or a byte beyond ASCII. A borrow may set
// the bit of a byte above one that needs a look, never below: the lowest bit set is exact.
uint64_t looked_at_mask(uint64_t bytes)
{
    constexpr uint64_t ones = 0x0101010101010101;
    constexpr uint64_t highs = 0x8080808080808080;
    // Whether a byte is below `n` (at most 0x80), or is zero.
    const auto has_less = [](uint64_t v, uint64_t n) { return (v - ones * n) & ~v & highs; };
    return (bytes & highs) | has_less(bytes, 0x20) | has_less(bytes ^ (ones * '"'), 1) |
           has_less(bytes ^ (ones * '\\'), 1);
}

// A text as the JSON library writes it (with ensure_ascii off): the quotation mark, the reverse
// solidus and the control characters escaped, the rest as it is. The answers of the tools are
// large (a search of a thousand notes is half a megabyte, written twice: as the tool's text and
// inside the reply, where a quotation mark or a line break comes every few bytes), and the
// library's writer decodes every byte; a well-formed text is written here straight into the
// output, eight bytes looked at and copied together, then the copy cut where one needs a look. An
// ill-formed one is left to the library, which replaces what does not decode.
void write_string(std::string& out, std::string_view text)
{
    const std::size_t start = out.size();
    // Past the place written, room for eight bytes copied together, an escape or a character.
    constexpr std::size_t slack = 16;
    out.resize(start + 1 + text.size() + text.size() / 4 + slack);
    out[start] = '"';
    std::size_t at = start + 1;
    const auto make_room = [&] {
        if (at + slack <= out.size()) return;
        out.resize(std::max(out.size() * 2, out.size() + slack));
    };
    std::size_t i = 0;
    while (i < text.size()) {
        make_room();
        if (i + 8 <= text.size()) {
            uint64_t bytes = 0;
            std::memcpy(&bytes, text.data() + i, 8);
            std::memcpy(out.data() + at, &bytes, 8);
            const uint64_t mask = looked_at_mask(bytes);
            if (mask == 0) {
                i += 8;
                at += 8;
                continue;
            }
            // Up to the first byte that needs a look (the first in memory is the lowest only in
            // little-endian order): those before it are in place.
            if constexpr (std::endian::native == std::endian::little) {
                const std::size_t plain = static_cast<std::size_t>(std::countr_zero(mask)) / 8;
                i += plain;
                at += plain;
            }
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (!looked_at_bytes[c]) {
            out[at++] = static_cast<char>(c);
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t length = analysis::well_formed_length(text, i);
            if (length == 0) {
                out.resize(start);
                out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
                return;
            }
            std::memcpy(out.data() + at, text.data() + i, length);
            at += length;
            i += length;
            continue;
        }
        const Escape& escape = escapes[c];
        std::memcpy(out.data() + at, escape.text.data(), escape.text.size());
        at += escape.length;
        ++i;
    }
    out.resize(at);
    out += '"';
}

template <typename Number> void write_integer(std::string& out, Number value)
{
    std::array<char, 24> digits{};
    const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), end);
}

// `indent` below 0: on one line. Otherwise two spaces a level, as the library lays it out.
void write_value(std::string& out, const Json& value, int indent, int depth)
{
    const auto line_break = [&](int level) {
        out += '\n';
        out.append(static_cast<std::size_t>(level) * static_cast<std::size_t>(indent), ' ');
    };
    switch (value.type()) {
    case Json::value_t::object: {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) out += ',';
            first = false;
            if (indent >= 0) line_break(depth + 1);
            write_string(out, key);
            out += indent >= 0 ? ": " : ":";
            write_value(out, member, indent, depth + 1);
        }
        if (indent >= 0) line_break(depth);
        out += '}';
        return;
    }
    case Json::value_t::array: {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            if (indent >= 0) line_break(depth + 1);
            write_value(out, element, indent, depth + 1);
        }
        if (indent >= 0) line_break(depth);
        out += ']';
        return;
    }
    case Json::value_t::string:
        write_string(out, value.get_ref<const std::string&>());
        return;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Json::value_t::null:
        out += "null";
        return;
    case Json::value_t::number_integer:
        write_integer(out, value.get<Json::number_integer_t>());
        return;
    case Json::value_t::number_unsigned:
        write_integer(out, value.get<Json::number_unsigned_t>());
        return;
    default:
        // Floating point numbers, binary values: the library's own form.
        out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
    }
}

std::string written(const Json& value, int indent)
{
    std::string out;
    write_value(out, value, indent, 0);
    return out;
}

} // namespace

std::string compact_json(const Json& value)
{
    return written(value, -1);
}

std::string pretty_json(const Json& value)
{
    return written(value, 2);
}

std::string pretty_json_element(const Json& value)
{
    std::string out;
    write_value(out, value, 2, 1);
    return out;
}

std::string pretty_json_list(const std::vector<const std::string*>& elements)
{
    if (elements.empty()) return "[]";
    std::size_t bytes = 2;
    for (const std::string* element : elements)
        bytes += element->size() + 4;
    std::string out;
    out.reserve(bytes);
    out += '[';
    for (const std::string* element : elements) {
        if (out.size() > 1) out += ',';
        out += "\n  ";
        out += *element;
    }
    out += "\n]";
    return out;
}

} // namespace tesmora::mcp
