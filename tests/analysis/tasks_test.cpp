/*
 * Checks how checkbox lines are parsed, listed with their line numbers, and rewritten in place.
 * The line numbers are those of split_lines, counted from zero, and they are what
 * set_task_line_state takes to choose a line. The tests therefore also fix the line rules
 * themselves and check that listing a whole text agrees with listing its split lines.
 */
#include "analysis/lines.h"
#include "analysis/tasks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using tesmora::analysis::collect_task_lines;
using tesmora::analysis::parse_task_line;
using tesmora::analysis::set_task_line_state;
using tesmora::analysis::split_lines;
using tesmora::analysis::task_lines;
using tesmora::analysis::TaskLine;
using tesmora::analysis::TaskLineMode;
using tesmora::analysis::toggle_task_line;

namespace {

struct Parsed
{
    bool done;
    std::string text;
    bool operator==(const Parsed&) const = default;
};

// Puts the parsed fields into a type that compares by value and owns its text, so that one table
// can hold both accepted and refused lines.
std::optional<Parsed> parse(std::string_view line)
{
    const auto task = parse_task_line(line);
    if (!task) {
        return std::nullopt;
    }
    return Parsed{task->done, std::string(task->text)};
}

TEST(ParseTaskLine, AcceptsAMarkerASpaceAndACheckbox)
{
    // Exactly one space must stand between marker and box, so "-  [ ] x" and "-[ ] x" are refused,
    // but none is needed after the box, as in "- [x]paid". The text is trimmed of Unicode white
    // space too. Bullets and numbers are not task markers.
    const std::pair<std::string, std::optional<Parsed>> cases[] = {
        {"\t- [x] done", Parsed{true, "done"}},
        {"- [ ]", Parsed{false, ""}},
        {"* [X]  Big  ", Parsed{true, "Big"}},
        {"+ [ ] plus", Parsed{false, "plus"}},
        {"- [x]paid", Parsed{true, "paid"}},
        {"\u00a0\u3000- [ ] caf\u00e9\u00a0", Parsed{false, "caf\u00e9"}},
        {"- [ ] a [x] b", Parsed{false, "a [x] b"}},
        {"-  [ ] x", std::nullopt},
        {"- [] x", std::nullopt},
        {"- [ x] y", std::nullopt},
        {"[ ] x", std::nullopt},
        {"-[ ] x", std::nullopt},
        {"- [y] x", std::nullopt},
        {"1. [ ] x", std::nullopt},
        {"- [", std::nullopt},
        {"", std::nullopt},
        {"\u2022 [ ] x", std::nullopt},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(parse(line), expected) << line;
    }
}

TEST(TaskLines, NumbersEveryLineOfTheText)
{
    EXPECT_TRUE(task_lines("").empty());
    EXPECT_EQ(task_lines("Courses\r\n- [ ] pain\r\n\r\n  * [x] lait\r\nfin\n- [X] \xff"),
              (std::vector<TaskLine>{{"pain", 1, false}, {"lait", 3, true}, {"\xff", 5, true}}));
}

TEST(TaskLines, AgreesWithCollectingOverSplitLines)
{
    // The split lines are views into this string, so it has to outlive them.
    const std::string text = "- [ ] a\n\nx\n- [x] b\n";
    const auto lines = split_lines(text);
    EXPECT_EQ(collect_task_lines(lines), task_lines(text));
}

// A line feed ends a line rather than opening a new one, so "a\n" is one line and "a\n\n" two. A
// carriage return is dropped only right before a line feed; elsewhere it stays part of the line.
TEST(SplitLines, FollowsTheLineRules)
{
    using V = std::vector<std::string_view>;
    EXPECT_EQ(split_lines(""), V{});
    EXPECT_EQ(split_lines("a\r\nb"), (V{"a", "b"}));
    EXPECT_EQ(split_lines("a\n"), (V{"a"}));
    EXPECT_EQ(split_lines("a\n\n"), (V{"a", ""}));
    EXPECT_EQ(split_lines("\n"), (V{""}));
    EXPECT_EQ(split_lines("a\rb\r"), (V{"a\rb\r"}));
    EXPECT_EQ(split_lines("\r\n\r\n"), (V{"", ""}));
}

struct StateCase
{
    std::string text;
    std::size_t line;
    TaskLineMode mode;
    std::string expected;
};

TEST(SetTaskLineState, RewritesOnlyTheCheckbox)
{
    const StateCase cases[] = {
        {"- [ ] a\r\n- [X] b", 1, TaskLineMode::Toggle, "- [ ] a\r\n- [ ] b"},
        {"- [ ] a\r\n- [X] b", 0, TaskLineMode::Toggle, "- [x] a\r\n- [X] b"},
        {"- [ ] a\r\n- [X] b", 5, TaskLineMode::Toggle, "- [ ] a\r\n- [X] b"},
        {"- [X] b", 0, TaskLineMode::Done, "- [X] b"},
        {"- [ ] b", 0, TaskLineMode::Open, "- [ ] b"},
        {"- [x] see [X]", 0, TaskLineMode::Open, "- [ ] see [X]"},
        {"- [ ] see [ ]", 0, TaskLineMode::Done, "- [x] see [ ]"},
        {"x\n\t\u00a0* [ ] caf\u00e9\n", 1, TaskLineMode::Done, "x\n\t\u00a0* [x] caf\u00e9\n"},
        {"plain line\n- [ ] a", 0, TaskLineMode::Toggle, "plain line\n- [ ] a"},
        {"a\n", 1, TaskLineMode::Toggle, "a\n"},
        {"", 0, TaskLineMode::Done, ""},
        {"\xff\n- [ ] \xfe", 1, TaskLineMode::Toggle, "\xff\n- [x] \xfe"},
    };
    for (const StateCase& c : cases) {
        EXPECT_EQ(set_task_line_state(c.text, c.line, c.mode), c.expected)
            << c.text << " line " << c.line << " mode " << static_cast<int>(c.mode);
    }
}

TEST(ToggleTaskLine, IsSetTaskLineStateWithToggle)
{
    EXPECT_EQ(toggle_task_line("- [x] a", 0), "- [ ] a");
    // Two toggles bring an open box back exactly. A box ticked with a capital "X" would come back
    // with a small one.
    EXPECT_EQ(toggle_task_line(toggle_task_line("- [ ] a", 0), 0), "- [ ] a");
}

} // namespace
