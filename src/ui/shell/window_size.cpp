#include "ui/shell/window_size.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tesmora::ui::shell {

namespace {

// A decimal number written whole: an optional sign, digits with an optional fraction and exponent,
// or the words for infinity and not-a-number in any case. Nothing around it.
std::optional<double> read_number(std::string_view text)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    // from_chars would also read "nan(...)" and hexadecimal forms under other formats.
    if (text.find('(') != std::string_view::npos) return std::nullopt;
    double value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

bool usable(double side)
{
    return std::isfinite(side) && side > 0;
}

} // namespace

QSizeF window_size(std::optional<std::string_view> value)
{
    if (!value) return DEFAULT_WINDOW_SIZE;
    const auto x = value->find('x');
    if (x == std::string_view::npos) return DEFAULT_WINDOW_SIZE;
    const auto width = read_number(value->substr(0, x));
    const auto height = read_number(value->substr(x + 1));
    if (!width || !height || !usable(*width) || !usable(*height)) return DEFAULT_WINDOW_SIZE;
    return {*width, *height};
}

} // namespace tesmora::ui::shell
