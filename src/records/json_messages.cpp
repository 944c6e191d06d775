/*
 * Builds the wording of decoding errors as plain strings. The found_ functions describe the value
 * that was met, in the form that invalid_type and invalid_value take as their first argument.
 * Nothing here knows the place in the input; the reader's error() adds that where it can.
 */
#include "records/json_messages.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tesmora::records::json_messages {

std::string float_text(double value)
{
    // NaN and the infinities have no digits or exponent for the layout below to work on.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // Shortest round-trip digits in scientific form, then laid out as a plain decimal.
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view sci(buffer, ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 0);
    bool negative = !sci.empty() && sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    auto e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits.push_back(c);
    int exponent = e == std::string_view::npos ? 0 : std::atoi(std::string(sci.substr(e + 1)).c_str());

    std::string text = negative ? "-" : "";
    // 255.0 arrives as "2.55e+02": digits "255", exponent 2, so all 3 digits stand before the
    // point. 1e-7 has the digit "1" and point -6, which gives "0.", six zeros and "1".
    int point = exponent + 1; // digits before the decimal point
    if (point <= 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-point), '0');
        text += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        // The number is whole: 1e21 has one digit and point 22, so 21 zeros fill it up. Zero also
        // comes here and gives "0.0".
        text += digits;
        text.append(static_cast<std::size_t>(point) - digits.size(), '0');
        text += ".0";
    } else {
        text += digits.substr(0, static_cast<std::size_t>(point));
        text += '.';
        text += digits.substr(static_cast<std::size_t>(point));
    }
    return text;
}

std::string found_bool(bool value)
{
    return fmt::format("boolean `{}`", value ? "true" : "false");
}

// Takes the full unsigned range; negative numbers need the signed overload. An argument of type
// int would be ambiguous between the two, so callers pass the exact 64-bit type.
std::string found_integer(uint64_t value)
{
    return fmt::format("integer `{}`", value);
}

std::string found_integer(int64_t value)
{
    return fmt::format("integer `{}`", value);
}

std::string found_float(double value)
{
    return fmt::format("floating point `{}`", float_text(value));
}

std::string found_string(std::string_view value)
{
    std::string text = "string \"";
    // Read as unsigned, the bytes of multi-byte UTF-8 characters are 0x80 or more and pass through
    // unchanged; as negative chars they would be taken for control characters.
    for (unsigned char c : value) {
        switch (c) {
        case '"':
            text += "\\\"";
            break;
        case '\\':
            text += "\\\\";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\0':
            text += "\\0";
            break;
        default:
            if (c < 0x20 || c == 0x7f)
                text += fmt::format("\\u{{{:x}}}", c);
            else
                text.push_back(static_cast<char>(c));
        }
    }
    text += '"';
    return text;
}

std::string invalid_type(std::string_view found, std::string_view expecting)
{
    return fmt::format("invalid type: {}, expected {}", found, expecting);
}

std::string invalid_value(std::string_view found, std::string_view expecting)
{
    return fmt::format("invalid value: {}, expected {}", found, expecting);
}

std::string invalid_length(std::size_t length, std::string_view expecting)
{
    return fmt::format("invalid length {}, expected {}", length, expecting);
}

std::string missing_field(std::string_view field)
{
    return fmt::format("missing field `{}`", field);
}

std::string duplicate_field(std::string_view field)
{
    return fmt::format("duplicate field `{}`", field);
}

} // namespace tesmora::records::json_messages
