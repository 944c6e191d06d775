/*
 * Checks the text side of pictures in the body: an image line names a picture by id, and the
 * editor text holds extra lines below it, each a lone zero-width space, to make room. Their number
 * comes from the picture's size and the editor's width, and stripping them gives the body back.
 * Line numbers therefore differ between body and editor text.
 */
#include "ui/body/image_lines.h"

#include <gtest/gtest.h>

#include <map>

using namespace tesmora::ui::body;

namespace {

const std::string ID = "0f8e4c2a-1b3d-4e5f-8a9b-0c1d2e3f4a5b";
const std::string ZW(ZERO_WIDTH_SPACE);

// Each placeholder starts with its line break, so the result is appended straight to an image line
// and the text after it brings its own "\n".
std::string placeholders(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "\n" + ZW;
    return out;
}

} // namespace

TEST(ImageLines, ParsesTheLineThePasteWrites)
{
    struct Case
    {
        std::string line;
        std::optional<std::string> id;
    };
    // The syntax must fill the whole line apart from surrounding spaces, the text in brackets is
    // free and may be empty, and an underscore makes the id invalid.
    const Case cases[] = {
        {"![capture](tesmora:" + ID + ")", ID},
        {"   ![capture](tesmora:" + ID + ")  ", ID},
        {"![](tesmora:" + ID + ")", ID},
        {"![vacances](tesmora:" + ID + ")", ID},
        {"![capture](tesmora:ABCDEF-0123)", "ABCDEF-0123"},
        {"![capture](tesmora:abc_def)", std::nullopt},
        {"![capture](tesmora:)", std::nullopt},
        {"![capture](tesmora:" + ID, std::nullopt},
        {"![capture](tesmora:" + ID + ") suite", std::nullopt},
        {"x ![capture](tesmora:" + ID + ")", std::nullopt},
        {"[capture](tesmora:" + ID + ")", std::nullopt},
        {"![capture](https://example.org/a.png)", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto id = parse_image_line(c.line);
        EXPECT_EQ(id ? std::optional<std::string>(std::string(*id)) : std::nullopt, c.id) << c.line;
    }
}

TEST(ImageLines, CountsPlaceholderLinesFromThePictureAndTheEditorWidth)
{
    EXPECT_EQ(placeholder_count({1040, 780}, std::nullopt), 15u);
    EXPECT_EQ(placeholder_count({100, 30}, std::nullopt), 1u);
    EXPECT_EQ(placeholder_count({100, 15}, std::nullopt), 0u);
    // Scaled to 300 wide the picture is 225 high; at the 80 floor it is 60 high, hence the 80 by
    // 60 size compared below.
    EXPECT_EQ(placeholder_count({1040, 780}, 300.0f), 7u);
    // The cap by the editor width never goes under 80 px.
    EXPECT_EQ(placeholder_count({1040, 780}, 20.0f), placeholder_count({80, 60}, std::nullopt));
    EXPECT_EQ(placeholder_count({0, 0}, std::nullopt), 0u);
}

TEST(ImageLines, AddingThenStrippingGivesTheBodyBack)
{
    const std::map<std::string, ImageSize> sizes = {{ID, {1040, 780}}};
    auto size_of = [&](std::string_view id) -> std::optional<ImageSize> {
        auto found = sizes.find(std::string(id));
        if (found == sizes.end()) return std::nullopt;
        return found->second;
    };
    const std::string body = "avant\n![capture](tesmora:" + ID + ")\napres";
    const std::string editor_text = add_placeholder_lines(body, size_of, std::nullopt);
    EXPECT_EQ(editor_text, "avant\n![capture](tesmora:" + ID + ")" + placeholders(15) + "\napres");
    EXPECT_EQ(strip_placeholder_lines(editor_text), body);
    EXPECT_EQ(collect_real_lines(editor_text).size(), 3u);

    // An unreadable picture gets no room; an empty line under an image line is a real line.
    const std::string unknown = "![capture](tesmora:dead-beef)\n\nfin\n";
    EXPECT_EQ(add_placeholder_lines(unknown, size_of, std::nullopt), unknown);
    EXPECT_EQ(strip_placeholder_lines(unknown), unknown);
}

TEST(ImageLines, TypingIntoAPlaceholderLineMakesItReal)
{
    const std::string text = "![capture](tesmora:" + ID + ")\n" + ZW + "a" + ZW + "\n" + ZW + "\nfin";
    // The line with "a" loses its zero-width spaces and stays, while the one holding nothing else
    // is removed.
    EXPECT_EQ(strip_placeholder_lines(text), "![capture](tesmora:" + ID + ")\na\nfin");
}

TEST(ImageLines, FindsTheEditorLineOfARealLine)
{
    const std::string text = "a\n![capture](tesmora:" + ID + ")" + placeholders(2) + "\nb\n";
    EXPECT_EQ(real_line_offset(text, 0), 0u);
    EXPECT_EQ(real_line_offset(text, 1), 1u);
    EXPECT_EQ(real_line_offset(text, 2), 4u);
    EXPECT_EQ(real_line_offset(text, 3), 5u); // the empty line after the final "\n"
    EXPECT_EQ(real_line_offset(text, 4), std::nullopt);
}

TEST(ImageLines, ImageLineRangesStopBeforeTheLineBreak)
{
    const std::string line = "![capture](tesmora:" + ID + ")";
    // Covers both endings: the first range stops before "\r\n", the second at the end of the text
    // with no line break.
    const std::string text = "x\n" + line + "\r\n" + ZW + "\n" + line;
    const auto ranges = image_line_ranges(text);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].first, 2u);
    EXPECT_EQ(ranges[0].second, 2 + line.size());
    EXPECT_EQ(text.substr(ranges[1].first, ranges[1].second - ranges[1].first), line);
    EXPECT_EQ(ranges[1].second, text.size());
}
