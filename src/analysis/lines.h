#pragma once
// The lines of a note text. The text is cut at "\n"; a "\r" directly before the "\n" is not part
// of the line; a final "\n" opens no further line; an empty text has no lines. Lines are numbered
// from 0 and every analysis of note text numbers them this way.

#include <cstddef>
#include <string_view>
#include <vector>

namespace tesmora::analysis {

// One line of a text: its content, where it begins, and the ending that follows it ("\n",
// "\r\n", or empty for a last line without one).
struct Line
{
    std::string_view text;
    std::size_t start = 0;
    std::string_view ending;
};

std::vector<Line> split_lines_with_endings(std::string_view text);
// The contents of the lines, numbered by their index.
std::vector<std::string_view> split_lines(std::string_view text);

// A range of line numbers: the lines first to end - 1.
struct LineRange
{
    std::size_t first = 0;
    std::size_t end = 0;

    bool operator==(const LineRange&) const = default;
};

} // namespace tesmora::analysis
