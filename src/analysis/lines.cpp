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
