#include "analysis/lines.h"

#include <algorithm>

namespace tesmora::analysis {

namespace {

// Sizing the list up front keeps a long note from being copied over and over as it grows.
std::size_t line_count(std::string_view text)
{
    const auto feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

template <typename F> void for_each_line(std::string_view text, F f)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            f(Line{text.substr(start), start, {}});
            break;
        }
        std::size_t content_end = nl;
        if (content_end > start && text[content_end - 1] == '\r') {
            --content_end;
        }
        f(Line{text.substr(start, content_end - start), start,
               text.substr(content_end, nl + 1 - content_end)});
        start = nl + 1;
    }
}

} // namespace

std::vector<Line> split_lines_with_endings(std::string_view text)
{
    std::vector<Line> lines;
    lines.reserve(line_count(text));
    for_each_line(text, [&](const Line& line) { lines.push_back(line); });
    return lines;
}

std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    lines.reserve(line_count(text));
    for_each_line(text, [&](const Line& line) { lines.push_back(line.text); });
    return lines;
}

} // namespace tesmora::analysis
