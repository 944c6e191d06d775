/*
 * Checks which lines form a run of list items and how the items in a range of lines become open
 * tasks. Each test walks a table and prints the input of a failing case.
 */
#include "analysis/bullets.h"

#include <gtest/gtest.h>

using tesmora::analysis::bullet_runs;
using tesmora::analysis::bullets_to_tasks;
using tesmora::analysis::LineRange;

namespace {

TEST(BulletRuns, FindsRunsOfAtLeastTwoListItems)
{
    using R = std::vector<LineRange>;
    const std::pair<std::string, R> cases[] = {
        {"Courses\n- pain\n- lait\n\n- oeufs", R{{1, 3}}},
        {"- a", R{}},
        {"a. un\nb) deux\n\u2022 trois", R{{0, 3}}},
        {"- [ ] a\n- [ ] b", R{}},
        {"- a\r\n- b\r\nx\r\n* c\r\n+ d\r\n", R{{0, 2}, {3, 5}}},
        {"- a\n  \n- b", R{}},
        {"", R{}},
        {"- a\n- b\n- [x] c\n- d", R{{0, 2}}},
    };
    for (const auto& [text, runs] : cases) {
        EXPECT_EQ(bullet_runs(text), runs) << text;
    }
}

TEST(BulletsToTasks, RewritesTheListItemsOfTheRange)
{
    struct Case
    {
        std::string text;
        LineRange range;
        std::string expected;
    };
    // A range may reach past the text: {0, 5} rewrites both of two lines, {5, 9} none.
    const Case cases[] = {
        {"x\n  \u2022 pain\n- lait \nfin", {1, 3}, "x\n  - [ ] pain\n- [ ] lait\nfin"},
        {"x\n  \u2022 pain\n- lait \nfin", {2, 3}, "x\n  \u2022 pain\n- [ ] lait\nfin"},
        // A "\r" before the "\n" is not carried over on a rewritten line; other lines stay as they are.
        {"- a\r\n- b\r\nc\r\n", {0, 2}, "- [ ] a\n- [ ] b\nc\r\n"},
        {"\u00a0o item\n1) un", {0, 5}, "\u00a0- [ ] item\n- [ ] un"},
        {"- [x] fait\ntexte\n- deux", {0, 3}, "- [x] fait\ntexte\n- [ ] deux"},
        {"- a\n- b", {5, 9}, "- a\n- b"},
        {"- a\n", {0, 1}, "- [ ] a\n"},
        {"", {0, 1}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bullets_to_tasks(c.text, c.range), c.expected) << c.text;
    }
}

} // namespace
