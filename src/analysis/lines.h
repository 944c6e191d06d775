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

// Calls f(const Line&) for every line in order, without building a list.
template <typename F> void for_each_line(std::string_view text, F&& f)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            f(Line{text.substr(start), start, {}});
            return;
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
