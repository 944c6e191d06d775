/*
 * Finds runs of list items and rewrites the items of a line range as open tasks. Both functions
 * number lines from 0 in the same walk, so a range found by one fits the other while the text is
 * unchanged.
 */
#include "analysis/bullets.h"

#include "analysis/list_items.h"
#include "analysis/unicode.h"

namespace tesmora::analysis {

std::vector<LineRange> bullet_runs(std::string_view text)
{
    std::vector<LineRange> runs;
    std::size_t number = 0;
    std::size_t run_start = 0;
    const auto end_run = [&] {
        if (number - run_start >= 2) {
            runs.push_back({run_start, number});
        }
        run_start = number + 1;
    };
    for_each_line(text, [&](const Line& line) {
        if (!strip_list_marker(line.text)) {
            end_run();
        }
        ++number;
    });
    // A run that reaches the last line has no later line to close it.
    end_run();
    return runs;
}

std::string bullets_to_tasks(std::string_view text, LineRange range)
{
    std::string result;
    result.reserve(text.size() + 16);
    std::size_t number = 0;
    for_each_line(text, [&](const Line& line) {
        const bool in_range = number >= range.first && number < range.end;
        ++number;
        const auto item = in_range ? strip_list_marker(line.text) : std::nullopt;
        if (!item) {
            result.append(line.text);
            result.append(line.ending);
            return;
        }
        result.append(line.text.substr(0, line.text.size() - trim_start(line.text).size()));
        result.append("- [ ] ");
        result.append(trim_end(*item));
        // A converted line's ending becomes a line feed whatever it was; a last line without one
        // gains none.
        if (!line.ending.empty()) {
            result.push_back('\n');
        }
    });
    return result;
}

} // namespace tesmora::analysis
