#pragma once
// Task lines: a list marker ("- ", "* " or "+ ") followed by a checkbox "[ ]", "[x]" or "[X]".

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::analysis {

struct TaskLine
{
    std::string text; // what follows the checkbox, trimmed; may be empty
    std::size_t line = 0;
    bool done = false;

    bool operator==(const TaskLine&) const = default;
};

enum class TaskLineMode { Open = 0, Done = 1, Toggle = 2 };

// A task found on one line; `text` is a slice of that line.
struct ParsedTask
{
    bool done = false;
    std::string_view text;
};

std::optional<ParsedTask> parse_task_line(std::string_view line);
// The task lines among the given lines, each numbered by its index in `lines`.
std::vector<TaskLine> collect_task_lines(std::span<const std::string_view> lines);
std::vector<TaskLine> task_lines(std::string_view text);

// Rewrites only the three characters of the checkbox on that line; a line number beyond the text
// or a line that holds no task gives the text unchanged.
std::string set_task_line_state(std::string_view text, std::size_t line, TaskLineMode mode);
std::string toggle_task_line(std::string_view text, std::size_t line);

} // namespace tesmora::analysis
