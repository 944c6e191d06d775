// Due keys order due texts as the texts order, and a found date's key and DueDate are those of its
// written text.
#include "remember/due_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono;
using namespace std::string_literals;
namespace remember = tesmora::remember;

// std::string::compare promises only the sign of its result, so both sides are reduced to -1, 0 or
// 1 before they are compared.
int sign(int c)
{
    return (c > 0) - (c < 0);
}

TEST(DueKey, OrdersTextsAsTheTextsOrder)
{
    // The list mixes texts that share long beginnings, run past sixteen bytes or hold a zero byte.
    // The `s` suffix matters: a plain literal turned into a string would stop at the first zero.
    const std::vector<std::string> texts = {
        "",
        "2026-03-11",
        "2026-03-11T09:00",
        "2026-03-11T09:00 environ",
        "2026-03-11T09:00:30",
        "2026-03-11T09:0",
        "2026-03-1",
        "2026-03-12",
        "demain",
        "+12345-01-01",
        "+12345-01-01T10:00",
        "-0001-01-01",
        "a",
        "a\0"s,
        "a\0b"s,
        "2026-03-11T09:00\0"s,
        "2026-03-11T09:00\0x"s,
        "zzzzzzzzzzzzzzzz",
        "zzzzzzzzzzzzzzzzz",
        "zzzzzzzzzzzzzzzy",
        "\xC3\xA9t\xC3\xA9",
    };
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            const auto c = remember::compare_due_keys(remember::due_key(a), remember::due_key(b));
            // The keys tell, or say that the texts must be read: never a wrong answer.
            const auto shown = testing::PrintToString(a) + " " + testing::PrintToString(b);
            if (c) {
                EXPECT_EQ(sign(*c), sign(a.compare(b))) << shown;
            }
            // Up to sixteen bytes without a zero byte, the keys alone must settle the order.
            // "2026-03-11T09:00" just fits; with " environ" added, an empty answer is allowed.
            const auto whole = [](const std::string& t) {
                return t.size() <= 16 && t.find('\0') == std::string::npos;
            };
            if (whole(a) && whole(b)) {
                EXPECT_TRUE(c.has_value()) << shown;
            }
        }
    }
}

TEST(DueKey, AFoundDateIsKeyedAndReadAsItsText)
{
    const auto date = [](int y, unsigned m, unsigned d) { return remember::Date{year{y}, month{m}, day{d}}; };
    // Years before 0 or past 9999 are included because their text does not have the usual
    // four-digit year.
    const std::vector<remember::FoundDue> found = {
        {date(2026, 3, 11)},
        {date(2026, 3, 11), true, 9, 5},
        {date(2026, 12, 31), true, 23, 59},
        {date(0, 1, 1)},
        {date(9999, 12, 31), true, 0, 0},
        {date(10000, 1, 1)},
        {date(12345, 6, 7), true, 8, 9},
        {date(-1, 1, 1)},
    };
    for (const remember::FoundDue& due : found) {
        const std::string text = remember::due_text(due);
        SCOPED_TRACE(text);
        const remember::DueKey key = remember::due_key(due);
        const remember::DueKey written = remember::due_key(text);
        EXPECT_EQ(key.head, written.head);
        EXPECT_EQ(key.tail, written.tail);
        EXPECT_EQ(key.whole, written.whole);
        const auto parsed = remember::parse_due_date(text);
        const auto read = remember::due_date(due);
        // A found date whose written text cannot be parsed must give no DueDate either, so both
        // routes agree on failure too. There is then nothing further to compare.
        ASSERT_EQ(read.has_value(), parsed.has_value());
        if (!parsed) continue;
        EXPECT_EQ(read->form.index(), parsed->form.index());
        EXPECT_EQ(read->date(), parsed->date());
        EXPECT_EQ(read->moment(), parsed->moment());
    }
}

} // namespace
