/*
 * Builds small rich-text documents as JSON and checks the exact Markdown that
 * rich_text_to_markdown gives for them. The helpers nest as the document does: text goes into a
 * paragraph or list item, items into a list, and blocks into the root. Nodes the helpers can't
 * make, such as headings, links or malformed documents, are written as raw JSON in the table. One
 * loop then converts each row, with no state carried between rows.
 */
#include "import/rich_text.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tesmora::import {
namespace {

using nlohmann::json;

json text(const char* t)
{
    // nlohmann::json reads a braced list as an object when each element is a pair starting with a
    // string, and otherwise as an array. Children given as braced nodes therefore become an array.
    return {{"type", "text"}, {"text", t}};
}
json para(json children)
{
    return {{"type", "paragraph"}, {"children", std::move(children)}};
}
json item(json children)
{
    return {{"type", "listitem"}, {"children", std::move(children)}};
}
json list(const char* style, json items)
{
    return {{"type", "list"}, {"listType", style}, {"children", std::move(items)}};
}
// Wraps the blocks in the root object; rows that test a missing or malformed root must bypass this
// helper.
json doc(json children)
{
    return {{"root", {{"type", "root"}, {"children", std::move(children)}}}};
}

// The expected Markdown is compared whole, so separators between blocks and the lack of a trailing
// newline count too.
struct RichCase
{
    const char* what;
    json document;
    const char* markdown;
};

TEST(RichTextToMarkdown, BlocksAndInlineNodes)
{
    const json linebreak = {{"type", "linebreak"}};
    // An item holding only a nested list writes no marker of its own but still uses up a number,
    // so "two" comes out as 3 after "one" and the indented "sub". A heading's level is the number
    // after a lower-case h: h0 gives no marks but keeps the space, h4000000000 is capped at six,
    // and H2 falls back to one. An empty list needs json::array(), because empty braces would make
    // a null.
    const RichCase cases[] = {
        {"paragraphs", doc({para({text("Hello")}), para({text("World")})}), "Hello\n\nWorld"},
        {"linebreak", doc({para({text("a"), linebreak, text("b")})}), "a\nb"},
        {"bullets then paragraph",
         doc({list("bullet", {item({text("x")}), item({text("y")})}), para({text("z")})}), "- x\n- y\n\nz"},
        {"numbered with nested",
         doc({list("number", {item({text("one")}), item({list("number", {item({text("sub")})})}),
                              item({text("two")})})}),
         "1. one\n  1. sub\n3. two"},
        {"check list",
         doc({list("check", {json{{"type", "listitem"}, {"checked", true}, {"children", {text("a")}}},
                             json{{"type", "listitem"}, {"checked", false}, {"children", {text("b")}}}})}),
         "- [x] a\n- [ ] b"},
        {"unknown list style", doc({list("fancy", {item({text("a")})})}), "- a"},
        {"heading h3", doc({json{{"type", "heading"}, {"tag", "h3"}, {"children", {text("Title")}}}}),
         "### Title"},
        {"heading without tag", doc({json{{"type", "heading"}, {"children", {text("T")}}}}), "# T"},
        {"heading h0", doc({json{{"type", "heading"}, {"tag", "h0"}, {"children", {text("T")}}}}), " T"},
        {"heading h+2", doc({json{{"type", "heading"}, {"tag", "h+2"}, {"children", {text("T")}}}}), "## T"},
        {"heading capped at six",
         doc({json{{"type", "heading"}, {"tag", "h4000000000"}, {"children", {text("T")}}}}), "###### T"},
        {"heading H2 upper case", doc({json{{"type", "heading"}, {"tag", "H2"}, {"children", {text("T")}}}}),
         "# T"},
        {"code",
         doc({json{{"type", "code"},
                   {"children",
                    {json{{"type", "code-highlight"}, {"text", "let x"}}, linebreak,
                     json{{"type", "code-highlight"}, {"text", "y"}}}}}}),
         "```\nlet x\ny\n```"},
        {"quote",
         doc({json{{"type", "quote"}, {"children", {text("a"), linebreak, text("b")}}}, para({text("c")})}),
         "> a\nb\n\nc"},
        {"rule and tab",
         doc({json{{"type", "horizontalrule"}}, para({text("a"), json{{"type", "tab"}}, text("b")})}),
         "---\n\na\tb"},
        {"link keeps its address beside its text",
         doc({para({text("see "), json{{"type", "link"},
                                       {"url", "https://example.com/a?b=1"},
                                       {"children", {text("here"), text("!")}}}})}),
         "see [here!](https://example.com/a?b=1)"},
        {"link whose text is its address",
         doc({para({json{{"type", "autolink"},
                         {"url", "https://example.com"},
                         {"children", {text("https://example.com")}}}})}),
         "https://example.com"},
        {"link without text", doc({para({json{{"type", "link"}, {"url", "https://example.com"}}})}),
         "https://example.com"},
        {"link without address", doc({para({json{{"type", "link"}, {"children", {text("only text")}}}})}),
         "only text"},
        {"hashtag", doc({para({json{{"type", "hashtag"}, {"text", "#tag"}}})}), "#tag"},
        {"no root", json{{"children", {para({text("top")})}}}, "top"},
        {"neither", json{{"other", 1}}, ""},
        {"not an object", json::array({1, 2}), ""},
        {"children not an array", json{{"root", {{"children", "x"}}}}, ""},
        {"empty top-level list", doc({list("bullet", json::array())}), ""},
        {"leading white space kept", doc({para({text("  x")})}), "  x"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing row by its
    // name.
    for (const auto& c : cases)
        EXPECT_EQ(rich_text_to_markdown(c.document), c.markdown) << c.what;
}

} // namespace
} // namespace tesmora::import
