/*
 * Checks the hashtag suggestions and the editor colours through their public calls, with tag lists
 * built in memory. A provider is made over a shared list of tags with their counts, then asked for
 * completions at a cursor given as a byte offset. The highlights come from the text alone, as
 * ranges whose end is exclusive.
 */
#include "ui/tags/hashtag_completion.h"
#include "ui/tags/hashtag_highlights.h"
#include "ui/theme/palette.h"

#include <gtest/gtest.h>

using namespace tesmora;
using namespace tesmora::ui;

namespace {

std::shared_ptr<std::vector<records::TagCount>> tag_list(std::vector<records::TagCount> list)
{
    return std::make_shared<std::vector<records::TagCount>>(std::move(list));
}

std::vector<std::string> labels(const std::vector<body::CompletionItem>& items)
{
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(item.label);
    return out;
}

} // namespace

TEST(HashtagCompletion, ProposesTheTagsThatContinueWhatIsTyped)
{
    tags::HashtagCompletion provider(tag_list({{"projet", 5}, {"pro", 2}, {"perso", 1}}));
    const std::string text = "Notes du jour\nvoir #Pro";
    const auto items = provider.completions(text, text.size());
    // Case is ignored, so "Pro" finds "projet"; "pro" is already typed in full and "perso" does
    // not continue it.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, "#projet");
    EXPECT_EQ(items[0].detail, "5");
    EXPECT_EQ(items[0].filter_text, "#projet");
    EXPECT_EQ(items[0].kind, body::CompletionKind::Keyword);
    // The range covers the four bytes of "#Pro", hash included, and the inserted text brings its
    // own trailing space.
    EXPECT_EQ(items[0].edit, (body::CompletionEdit{text.size() - 4, text.size(), "#projet "}));
}

TEST(HashtagCompletion, ABareHashProposesTheTwelveMostUsedTags)
{
    std::vector<records::TagCount> list;
    // Counts fall from 100 to 81, so the twelve highest are tag0 (100) to tag11 (89).
    for (int i = 0; i < 20; ++i)
        list.push_back({"tag" + std::to_string(i), static_cast<std::size_t>(100 - i)});
    tags::HashtagCompletion provider(tag_list(list));
    const std::string text = "idée #";
    const auto items = provider.completions(text, text.size());
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items.front().label, "#tag0");
    EXPECT_EQ(items.back().label, "#tag11");
    // At the very start of a line too.
    EXPECT_EQ(provider.completions("a\n#", 3).size(), 12u);
}

TEST(HashtagCompletion, NoHashtagBeingTypedGivesNothing)
{
    tags::HashtagCompletion provider(tag_list({{"projet", 5}}));
    EXPECT_TRUE(provider.completions("mot#pro", 7).empty());     // inside a word
    EXPECT_TRUE(provider.completions("#pro suite", 10).empty()); // after a space
    EXPECT_TRUE(provider.completions("#zzz", 4).empty());        // no tag matches
    EXPECT_TRUE(provider.completions("#pro", 99).empty());       // a cursor past the text
}

TEST(HashtagCompletion, TriggersOnTagCharactersOnly)
{
    tags::HashtagCompletion provider(tag_list({}));
    for (const char* yes : {"#", "a", "Z", "7", "-", "/", "_", "\xC3\xA9", "", "#ab"}) {
        EXPECT_TRUE(provider.is_completion_trigger(0, yes)) << yes;
    }
    // "a b" is refused although it holds tag characters: one character outside the set is enough.
    for (const char* no : {" ", "\n", ".", ",", "a b", "\t"}) {
        EXPECT_FALSE(provider.is_completion_trigger(0, no)) << no;
    }
    EXPECT_EQ(provider.delay(), std::chrono::milliseconds(300));
    body::CompletionItem item;
    EXPECT_FALSE(provider.resolve(item));
    EXPECT_EQ(provider.inline_completion("#a", 2), std::nullopt);
}

TEST(HashtagHighlights, ColourHashtagsThenImageLines)
{
    // In bytes, "#idee" is 0 to 5 and "#projet" 9 to 16; the line holding just a zero-width space
    // gets no highlight.
    const std::string text = "#idee et #projet\n![capture](tesmora:ab-12)\n\xE2\x80\x8B\nfin";
    const auto highlights = tags::editor_highlights(text);
    ASSERT_EQ(highlights.size(), 3u);
    EXPECT_EQ(highlights[0], (body::EditorHighlight{0, 5, theme::PALETTE[16], 500}));
    EXPECT_EQ(highlights[1], (body::EditorHighlight{9, 16, theme::PALETTE[16], 500}));
    const std::size_t line = text.find("![");
    EXPECT_EQ(highlights[2],
              (body::EditorHighlight{line, text.find('\n', line), theme::PALETTE[3], std::nullopt}));
    // The typed "a" spans bytes 0 to 2 with its hash; the tag equal to it is dropped, which leaves
    // "#ab".
    EXPECT_EQ(labels(tags::hashtag_completion_items({{"a", 1}, {"ab", 1}}, "a", 0, 2)),
              (std::vector<std::string>{"#ab"}));
}
