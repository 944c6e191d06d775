// The wire's JSON is written as the JSON library writes it, byte for byte.
#include "mcp/json.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tesmora::mcp {
namespace {

TEST(McpJson, WritesWhatTheLibraryWrites)
{
    std::string controls;
    for (int c = 0; c < 0x20; ++c)
        controls += static_cast<char>(c);
    // Long texts whose escapes take more room than the text itself, and one ill-formed far in.
    std::string many_controls, pretty_lines;
    for (int i = 0; i < 300; ++i) {
        many_controls += controls;
        pretty_lines += "\n    \"titre\": \"Réunion \\\"lundi\\\"\",";
    }
    const Json values[] = {
        Json(),
        Json(true),
        Json(false),
        Json(0),
        Json(-1),
        Json(std::numeric_limits<int64_t>::min()),
        Json(std::numeric_limits<uint64_t>::max()),
        Json(0.1),
        Json(-2.5e300),
        Json(1.0),
        Json(""),
        Json("plain"),
        Json("quote \" reverse solidus \\ solidus / delete \x7f"),
        Json(controls),
        Json("été — 東京 😀 \u2028"),
        Json("ill-formed \xC3 \xE2\x82 \xED\xA0\x80 \xF4\x90\x80\x80 \xC0\xAF end"),
        Json(many_controls),
        Json(std::string(5000, '"')),
        Json(pretty_lines),
        Json(pretty_lines + "\xC3" + pretty_lines),
        Json::array(),
        Json::object(),
        Json::array({Json::array(), Json::object(), 1, "a"}),
        Json{{"id", "n1"},
             {"titre", "Réunion\n\"lundi\""},
             {"hashtags", Json::array({"a", "b"})},
             {"vide", Json::object()},
             {"liste", Json::array({Json{{"k", nullptr}}})}},
        Json{{"clé \x01", 1}, {"\xFF", 2}},
    };
    for (const Json& value : values) {
        SCOPED_TRACE(value.dump(-1, ' ', true, Json::error_handler_t::replace));
        EXPECT_EQ(compact_json(value), value.dump(-1, ' ', false, Json::error_handler_t::replace));
        EXPECT_EQ(pretty_json(value), value.dump(2, ' ', false, Json::error_handler_t::replace));
        // Written into a reply, as the tools' texts are.
        const Json reply = {{"content", Json::array({Json{{"type", "text"}, {"text", pretty_json(value)}}})}};
        EXPECT_EQ(compact_json(reply), reply.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}

// The writer looks at eight bytes at a time: escapes and characters beyond ASCII, alone or two
// together, at every place of a word and of the next, and bytes next to the ones it escapes.
TEST(McpJson, WritesEveryEscapeWhereverItFallsAmongEightBytes)
{
    const std::string specials[] = {"\"",   "\\", "\n",   std::string(1, '\0'), "\x1f", "\x7f", "\x21",
                                    "\x20", "é",  "\xFF", "\xE2\x82\xAC"};
    const std::string filler = "abcdefghijklmnopqr";
    for (const auto& first : specials) {
        for (const auto& second : specials) {
            for (std::size_t i = 0; i < filler.size(); ++i) {
                for (std::size_t j = i; j <= filler.size(); ++j) {
                    std::string text =
                        filler.substr(0, i) + first + filler.substr(i, j - i) + second + filler.substr(j);
                    const Json value(text);
                    ASSERT_EQ(compact_json(value), value.dump(-1, ' ', false, Json::error_handler_t::replace))
                        << i << " " << j;
                }
            }
        }
    }
}

} // namespace
} // namespace tesmora::mcp
