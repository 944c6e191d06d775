#include "analysis/bullets.h"

#include "analysis/list_items.h"
#include "analysis/unicode.h"

namespace tesmora::analysis {

std::vector<LineRange> bullet_runs(std::string_view text)
{
    std::vector<LineRange> runs;
    const std::vector<std::string_view> lines = split_lines(text);
    std::size_t run_start = 0;
    for (std::size_t i = 0; i <= lines.size(); ++i) {
        if (i < lines.size() && strip_list_marker(lines[i])) {
            continue;
        }
        if (i - run_start >= 2) {
            runs.push_back({run_start, i});
        }
        run_start = i + 1;
    }
    return runs;
}

std::string bullets_to_tasks(std::string_view text, LineRange range)
{
    std::string result;
    result.reserve(text.size() + 16);
    const std::vector<Line> lines = split_lines_with_endings(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const auto item = i >= range.first && i < range.end ? strip_list_marker(line.text) : std::nullopt;
        if (!item) {
            result.append(line.text);
            result.append(line.ending);
            continue;
        }
        result.append(line.text.substr(0, line.text.size() - trim_start(line.text).size()));
        result.append("- [ ] ");
        result.append(trim_end(*item));
        if (!line.ending.empty()) {
            result.push_back('\n');
        }
    }
    return result;
}

} // namespace tesmora::analysis
