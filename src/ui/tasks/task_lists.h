#pragma once
// What the task screens derive from a note body: the task lines a filter keeps, the body with every
// task done, and where a task seen in one version of a body stands in another.

#include "analysis/tasks.h"
#include "records/listed_note.h"
#include "ui/lists/view_state.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::ui::tasks {

// The entries that pass, in their order: ToDo keeps the open ones, Done the done ones, All every one.
std::vector<analysis::TaskLine> filter_tasks(std::vector<analysis::TaskLine> lines,
                                             lists::TasksFilter filter);

// The body with every open task line set done; the other lines, done ones included, unchanged.
std::string check_all_tasks(std::string_view body);

// The line of `current` that holds the task that the task lines `seen` (of another version of the
// body) hold on `line`: that same line when it holds the same task, else the line of `current` with
// the same task text and state nearest to it. None when `seen` has no task on that line or
// `current` no longer holds it. The listed texts are masked: those of `current` are compared masked
// with the note's `confirmed` passwords.
std::optional<std::size_t> find_task_line_again(const records::ListedTasks& seen, std::size_t line,
                                                std::string_view current,
                                                const std::vector<std::string>& confirmed);

} // namespace tesmora::ui::tasks
