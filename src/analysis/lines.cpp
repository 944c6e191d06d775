#include "analysis/lines.h"

namespace tesmora::analysis {

std::vector<Line> split_lines_with_endings(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back({text.substr(start), start, {}});
            break;
        }
        std::size_t content_end = nl;
        if (content_end > start && text[content_end - 1] == '\r') {
            --content_end;
        }
        lines.push_back(
            {text.substr(start, content_end - start), start, text.substr(content_end, nl + 1 - content_end)});
        start = nl + 1;
    }
    return lines;
}

std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (const Line& line : split_lines_with_endings(text)) {
        lines.push_back(line.text);
    }
    return lines;
}

} // namespace tesmora::analysis
