#include "ui/tasks/task_lists.h"

#include <gtest/gtest.h>

namespace tesmora::ui::tasks {
namespace {

using lists::TasksFilter;

TEST(FilterTasks, KeepsTheEntriesOfTheFilterInOrder)
{
    const auto lines = analysis::task_lines("- [ ] a\n- [x] b\ntext\n- [ ] c\n- [X] d");
    auto lines_of = [](const std::vector<analysis::TaskLine>& kept) {
        std::vector<std::size_t> numbers;
        for (const auto& task : kept)
            numbers.push_back(task.line);
        return numbers;
    };
    EXPECT_EQ(lines_of(filter_tasks(lines, TasksFilter::ToDo)), (std::vector<std::size_t>{0, 3}));
    EXPECT_EQ(lines_of(filter_tasks(lines, TasksFilter::Done)), (std::vector<std::size_t>{1, 4}));
    EXPECT_EQ(lines_of(filter_tasks(lines, TasksFilter::All)), (std::vector<std::size_t>{0, 1, 3, 4}));
}

TEST(CheckAllTasks, SetsOnlyOpenTaskLinesDone)
{
    EXPECT_EQ(check_all_tasks("- [ ] a\n- [X] b\n  * [ ] c\r\nplain [ ]\n- [x] d\n+ [ ] e"),
              "- [x] a\n- [X] b\n  * [x] c\r\nplain [ ]\n- [x] d\n+ [x] e");
    EXPECT_EQ(check_all_tasks(""), "");
}

TEST(FindTaskLineAgain, FollowsTheTaskWhenLinesMoved)
{
    const std::string seen = "- [ ] one\n- [ ] two\n- [x] one";
    struct Case
    {
        std::string current;
        std::size_t line;
        std::optional<std::size_t> found;
    };
    const Case cases[] = {
        {seen, 1, 1},                              // nothing moved
        {"new line\n" + seen, 0, 1},               // a line typed above
        {"- [ ] two\n- [x] one", 0, std::nullopt}, // the open "one" is gone
        {"- [x] one\n- [ ] two\n- [ ] one", 2, 0}, // done "one" kept its state, found by state
        {"- [ ] one\nx\nx\n- [ ] one", 0, 0},      // the nearest of two equal tasks
        {seen, 5, std::nullopt},                   // no task on that line of the seen body
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_task_line_again(records::ListedTasks(seen), c.line, c.current, {}), c.found)
            << c.current << " line " << c.line;
    }
}

} // namespace
} // namespace tesmora::ui::tasks
