/*
 * Works on task lines as plain values, without widgets or kept state: filtering a list, rewriting
 * a body, and matching a task between two versions of a body, where its line number may have
 * changed.
 */
#include "ui/tasks/task_lists.h"

#include "secrets/redact.h"

#include <algorithm>

namespace tesmora::ui::tasks {

std::vector<analysis::TaskLine> filter_tasks(std::vector<analysis::TaskLine> lines, lists::TasksFilter filter)
{
    if (filter == lists::TasksFilter::All) return lines;
    const bool keep_done = filter == lists::TasksFilter::Done;
    std::erase_if(lines, [keep_done](const analysis::TaskLine& task) { return task.done != keep_done; });
    return lines;
}

std::string check_all_tasks(std::string_view body)
{
    std::string text(body);
    // Setting a checkbox never moves a line, so the numbers found first stay valid throughout.
    for (const auto& task : analysis::task_lines(body)) {
        // Each call takes the text the previous one returned, so the changes add up.
        if (!task.done) text = analysis::set_task_line_state(text, task.line, analysis::TaskLineMode::Done);
    }
    return text;
}

std::optional<std::size_t> find_task_line_again(const records::ListedTasks& seen, std::size_t line,
                                                std::string_view current,
                                                const std::vector<std::string>& confirmed)
{
    std::optional<records::ListedTask> wanted;
    seen.for_each([&](const records::ListedTask& task) {
        if (task.line == line) wanted = task;
    });
    if (!wanted) return std::nullopt;
    std::optional<std::size_t> best;
    std::size_t best_distance = 0;
    for (const auto& task : secrets::masked_task_lines(current, confirmed)) {
        if (task.text != wanted->text || task.done != wanted->done) continue;
        // Both numbers are unsigned, so the smaller is taken from the larger; a plain difference
        // could wrap around.
        const std::size_t distance = task.line > line ? task.line - line : line - task.line;
        if (!best || distance < best_distance) {
            best = task.line;
            best_distance = distance;
        }
    }
    return best;
}

} // namespace tesmora::ui::tasks
