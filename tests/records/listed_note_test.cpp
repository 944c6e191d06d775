// What the lists keep of a note's body: its hashtags and task lines, packed, must read back as
// the analysis of the whole text finds them.

#include "records/listed_note.h"

#include "analysis/hashtags.h"
#include "analysis/tasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tesmora::records {
namespace {

// One note to pack and compare with the analysis. The name becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores.
struct ListedCase
{
    std::string name;
    std::string title;
    std::string body;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ListedCase.
void PrintTo(const ListedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ListedTagsAndTasks : public ::testing::TestWithParam<ListedCase>
{
};

TEST_P(ListedTagsAndTasks, ReadBackAsTheAnalysisFindsThem)
{
    const ListedCase& c = GetParam();
    const ListedTags tags(c.title, c.body);
    EXPECT_EQ(tags.body(), analysis::note_hashtags(c.body));
    // The newline keeps a tag that ends the title from running into the first word of the body.
    EXPECT_EQ(tags.all(), analysis::note_hashtags(c.title + "\n" + c.body));
    std::vector<std::string> seen;
    tags.for_each([&](std::string_view tag) { seen.emplace_back(tag); });
    // The order of the visit is left open, so it is sorted here. Duplicates are kept, so a tag
    // visited too often would show.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, tags.all());
    for (const auto& tag : tags.all())
        EXPECT_TRUE(tags.contains(tag)) << tag;
    EXPECT_FALSE(tags.contains("absent"));
    EXPECT_EQ(tags.empty(), tags.all().empty());

    const ListedTasks tasks(c.body);
    const std::vector<analysis::TaskLine> expected = analysis::task_lines(c.body);
    const std::vector<ListedTask> lines = tasks.lines();
    // The loop below indexes both lists with one counter, so a difference in size has to stop the
    // test here.
    ASSERT_EQ(lines.size(), expected.size());
    ASSERT_EQ(tasks.size(), expected.size());
    std::size_t done = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].line, expected[i].line) << i;
        EXPECT_EQ(lines[i].done, expected[i].done) << i;
        EXPECT_EQ(lines[i].text, expected[i].text) << i;
        EXPECT_EQ(tasks.text_at(lines[i].text_at, lines[i].text_size), expected[i].text) << i;
        done += expected[i].done ? 1 : 0;
    }
    EXPECT_EQ(tasks.done(), done);
}

// TitleOnlyTags has #travel in both title and body but #plans in the title alone, so body() and
// all() must differ.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ListedTagsAndTasks,
    ::testing::Values(
        ListedCase{"Empty", "", ""}, ListedCase{"PlainText", "Groceries", "milk and bread\nnothing else"},
        ListedCase{"BodyTags", "", "#work and #Home\n(#paris) #work again"},
        ListedCase{"TitleOnlyTags", "Trip #travel #plans", "booked #travel\n"},
        ListedCase{"TitleTagsOnly", "#a #b", "no tags here"},
        ListedCase{"Tasks", "", "- [ ] call Anna\n* [x] send the form\nnot a task [ ]\n+ [X]   \n- [ ] last"},
        ListedCase{"CrlfLines", "", "- [ ] one\r\n- [x] two #done\r\n\r\n- [ ] four\r\n"},
        ListedCase{"BracketsWithoutTasks", "", "[link](http://x) [ ] - [y]"},
        ListedCase{"UnicodeText", "Été #café", "- [ ] acheter du pain 🍞 #café\n- [x] 日本語 #日本"}),
    [](const auto& info) { return info.param.name; });

TEST(ListedTasks, ATaskTextAsLongAsTheDoneBitStaysItsOwn)
{
    // A line's size shares its word with the done flag: a long text must keep both.
    const std::string text(70000, 'x');
    // 70,000 is above 65,535, so a size kept in 16 bits would be cut short. The short task after
    // it shows that the next entry is not disturbed.
    const ListedTasks tasks("- [x] " + text + "\n- [ ] short");
    const std::vector<ListedTask> lines = tasks.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].done);
    EXPECT_EQ(lines[0].text, text);
    EXPECT_FALSE(lines[1].done);
    EXPECT_EQ(lines[1].text, "short");
    EXPECT_EQ(lines[1].line, 1u);
    // Offset 140,000 lies past the 70,005 bytes of the two task texts; such a range must read as
    // empty.
    EXPECT_TRUE(tasks.text_at(static_cast<uint32_t>(text.size() * 2), 4).empty());
}

} // namespace
} // namespace tesmora::records
