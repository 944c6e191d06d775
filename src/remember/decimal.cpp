/*
 * Reads a whole number in one template, which the three public readers call with their type and
 * whether a minus is allowed. The sign and digits are checked by hand, then from_chars converts
 * them and refuses a value out of range.
 */
#include "remember/decimal.h"

#include <charconv>
#include <system_error>

namespace tesmora::remember {

namespace {

template <typename T> std::optional<T> read_number(std::string_view text, bool allow_minus)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || (allow_minus && text.front() == '-'))) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // from_chars would itself take a minus for a signed type, so without this check "+-5" would be
    // read as -5.
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // from_chars reads the minus itself, so that the most negative value still fits.
    std::string_view digits = text;
    T value{};
    if (negative) {
        // The sign sits right before the digits in the original text.
        const char* first = digits.data() - 1;
        auto [end, ec] = std::from_chars(first, digits.data() + digits.size(), value);
        if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        return value;
    }
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

} // namespace

std::optional<uint32_t> read_u32(std::string_view text)
{
    return read_number<uint32_t>(text, false);
}

std::optional<int32_t> read_i32(std::string_view text)
{
    // Reads "-2147483648", but gives nothing for "2147483648", one past the largest value.
    return read_number<int32_t>(text, true);
}

std::optional<int64_t> read_i64(std::string_view text)
{
    return read_number<int64_t>(text, true);
}

} // namespace tesmora::remember
