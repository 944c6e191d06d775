/*
 * Finds checkbox lines in a text and rewrites the state of one of them. Reading and writing both
 * locate the box through checkbox_offset, so they agree on what a task line is. The numbers given
 * by task_lines count the lines without a task too, so they can be passed to set_task_line_state
 * for the same text.
 */
#include "analysis/tasks.h"

#include "analysis/lines.h"
#include "analysis/unicode.h"

namespace tesmora::analysis {

namespace {

constexpr std::string_view open_box = "[ ]";
constexpr std::string_view done_box = "[x]";

// Where the checkbox of a task line starts within the line, when the line is one.
std::optional<std::size_t> checkbox_offset(std::string_view line)
{
    const std::string_view rest = trim_start(line);
    // Five bytes are the least a task line can have: marker, space and a box of three. Testing the
    // size first keeps the reads after it in range.
    if (rest.size() < 5 || (rest[0] != '-' && rest[0] != '*' && rest[0] != '+') || rest[1] != ' ') {
        return std::nullopt;
    }
    const std::string_view box = rest.substr(2, 3);
    if (box != open_box && box != "[x]" && box != "[X]") {
        return std::nullopt;
    }
    // The size difference is the indent that was trimmed: "  - [ ] Milk" has 12 bytes and 10
    // without it, so the box starts at 12 - 10 + 2 = 4.
    return line.size() - rest.size() + 2;
}

} // namespace

std::optional<ParsedTask> parse_task_line(std::string_view line)
{
    const auto box = checkbox_offset(line);
    if (!box) {
        return std::nullopt;
    }
    // Only the three accepted boxes get this far, so anything but a space in the middle means
    // done.
    return ParsedTask{line[*box + 1] != ' ', trim(line.substr(*box + 3))};
}

std::vector<TaskLine> collect_task_lines(std::span<const std::string_view> lines)
{
    std::vector<TaskLine> tasks;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto task = parse_task_line(lines[i])) {
            tasks.push_back({std::string(task->text), i, task->done});
        }
    }
    return tasks;
}

std::vector<TaskLine> task_lines(std::string_view text)
{
    // Counting first sizes the list once: a long checklist would otherwise be copied as it grows.
    std::size_t count = 0;
    for_each_line(text, [&](const Line& line) { count += checkbox_offset(line.text) ? 1 : 0; });
    std::vector<TaskLine> tasks;
    tasks.reserve(count);
    std::size_t number = 0;
    for_each_line(text, [&](const Line& line) {
        if (const auto task = parse_task_line(line.text)) {
            tasks.push_back({std::string(task->text), number, task->done});
        }
        ++number;
    });
    return tasks;
}

std::string set_task_line_state(std::string_view text, std::size_t line, TaskLineMode mode)
{
    std::string result(text);
    std::optional<Line> target;
    std::size_t number = 0;
    for_each_line(text, [&](const Line& l) {
        if (number++ == line) {
            target = l;
        }
    });
    const auto box = target ? checkbox_offset(target->text) : std::nullopt;
    if (!box) {
        return result;
    }
    // The box offset counts from the start of its line; adding the line's start makes it an offset
    // in text, and in result too, which is still an unchanged copy.
    const std::size_t at = target->start + *box;
    const bool done = text[at + 1] != ' ';
    const bool want_done = mode == TaskLineMode::Toggle ? !done : mode == TaskLineMode::Done;
    // A box already in the wanted state is left as written, so "[X]" does not become "[x]" when
    // Done is asked for.
    if (want_done != done) {
        result.replace(at, 3, want_done ? done_box : open_box);
    }
    return result;
}

std::string toggle_task_line(std::string_view text, std::size_t line)
{
    return set_task_line_state(text, line, TaskLineMode::Toggle);
}

} // namespace tesmora::analysis
