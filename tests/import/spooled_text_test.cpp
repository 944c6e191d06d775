#include "import/spooled_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace tesmora::import {
namespace {

// A source that gives `text` in pieces of uneven sizes, as a decompressing reader does.
ReadSome pieces_of(const std::string& text)
{
    return [&text, at = std::size_t{0},
            turn = std::size_t{0}](char* into, std::size_t room) mutable -> Result<std::size_t> {
        const std::size_t piece =
            std::min({room, text.size() - at, std::size_t{1000} + 7919 * (turn++ % 13)});
        std::memcpy(into, text.data() + at, piece);
        at += piece;
        return piece;
    };
}

TEST(SpooledText, ReadsAsTheStreamGaveItAlsoAfterItsPagesWereGivenBack)
{
    // Each page different from the others, so that a page read back in the wrong place shows.
    std::string text(std::size_t{20} << 20, '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + (i * 2654435761u >> 13) % 26);

    auto spooled = SpooledText::from(pieces_of(text));
    ASSERT_TRUE(spooled) << spooled.error().full();
    ASSERT_EQ(spooled->text().size(), text.size());
    EXPECT_TRUE(spooled->text() == text);
    // Given back as a reading passes them, the pages read again hold the same bytes.
    for (std::size_t passed = 0; passed <= text.size(); passed += std::size_t{3} << 20)
        spooled->release_before(passed);
    spooled->release_before(text.size());
    EXPECT_TRUE(spooled->text() == text);
}

TEST(SpooledText, AnEmptyStreamAndAFailingOne)
{
    const std::string nothing;
    auto empty = SpooledText::from(pieces_of(nothing));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->text().empty());
    empty->release_before(100);

    auto failing = SpooledText::from([](char*, std::size_t) -> Result<std::size_t> { return fail("lost"); });
    ASSERT_FALSE(failing);
    EXPECT_EQ(failing.error().message(), "lost");
}

} // namespace
} // namespace tesmora::import
