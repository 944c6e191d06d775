// Every analysis accepts any bytes: text made of random pieces of markup, multi-byte characters
// and ill-formed sequences must give results whose offsets and ranges hold for the text.

#include "analysis/bullets.h"
#include "analysis/hashtags.h"
#include "analysis/lines.h"
#include "analysis/tasks.h"
#include "analysis/titles.h"
#include "analysis/topics.h"
#include "analysis/unicode.h"
#include "analysis/words.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace a = tesmora::analysis;

namespace {

std::string random_text(std::mt19937& rng)
{
    static const std::string pieces[] = {
        "#",    "##",   "#tag",     "a",    "Z",        "1",      " ",      "\t",     "\n",     "\r\n",
        "\r",   "- ",   "* ",       "[ ]",  "[x]",      "[X]",    "# ",     "->",     "\u2022", "o ",
        "1. ",  "b) ",  "(",        ",",    "\u00ab",   "\u00e9", "\u20ac", "\u00a0", "\u3000", "\U0001F600",
        "\xff", "\xc3", "\xe2\x82", "\x80", "\xf0\x9f", "\u0130", "\u03a3", "_",      "/",      "-",
    };
    std::uniform_int_distribution<std::size_t> length(0, 40);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::string text;
    for (std::size_t n = length(rng); n > 0; --n) {
        text += pieces[pick(rng)];
    }
    return text;
}

TEST(Robustness, ResultsHoldForAnyBytes)
{
    // The fixed seed repeats the same sequence of texts with the same standard library, so a
    // failing round can be run again.
    std::mt19937 rng(20240512);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = random_text(rng);
        SCOPED_TRACE(::testing::PrintToString(text));
        const std::size_t line_count = a::split_lines(text).size();

        for (const a::HashtagSpan& span : a::find_hashtags(text)) {
            // These two stop the test on failure, because the subtraction and the substr below
            // rely on both bounds.
            ASSERT_LT(span.start, span.end);
            ASSERT_LE(span.end, text.size());
            EXPECT_EQ(text[span.start], '#');
            EXPECT_EQ(text.substr(span.start + 1, span.end - span.start - 1), span.tag);
        }
        // The range runs to one past the end of the text, so an offset outside it is tried too. A
        // found hashtag starts strictly before the cursor, which keeps cursor - start - 1 from
        // wrapping around.
        for (std::size_t cursor = 0; cursor <= text.size() + 1; ++cursor) {
            if (const auto typed = a::hashtag_at_cursor(text, cursor)) {
                ASSERT_LT(typed->start, cursor);
                EXPECT_EQ(text.substr(typed->start + 1, cursor - typed->start - 1), typed->typed);
            }
        }
        for (const a::TaskLine& task : a::task_lines(text)) {
            EXPECT_LT(task.line, line_count);
        }
        // The last value is one past the last line and must be accepted as well.
        for (std::size_t line = 0; line <= line_count; ++line) {
            for (auto mode : {a::TaskLineMode::Open, a::TaskLineMode::Done, a::TaskLineMode::Toggle}) {
                // A state change swaps one byte in the box for another, so neither the size nor
                // the line count may move.
                const std::string changed = a::set_task_line_state(text, line, mode);
                ASSERT_EQ(changed.size(), text.size());
                EXPECT_EQ(a::split_lines(changed).size(), line_count);
            }
        }
        // A run holds at least two lines, and turning it into tasks may lengthen lines but not add
        // or remove one.
        for (const a::LineRange& run : a::bullet_runs(text)) {
            EXPECT_LE(run.first + 2, run.end);
            EXPECT_LE(run.end, line_count);
            EXPECT_EQ(a::split_lines(a::bullets_to_tasks(text, run)).size(), line_count);
        }
        // Parts come in order without overlapping; gaps are allowed, as blank lines before the
        // first part belong to none.
        std::size_t next_line = 0;
        for (const a::TopicSegment& part : a::topic_segments(text)) {
            EXPECT_LE(next_line, part.first_line);
            EXPECT_LT(part.first_line, part.end_line);
            next_line = part.end_line;
        }
        EXPECT_LE(next_line, line_count);
        // 48 characters plus the ellipsis.
        EXPECT_LE(a::char_count(a::title_from_body(text)), 49u);
        // A word needs at least one letter or digit, hence at least one byte.
        EXPECT_LE(a::word_count(text), text.size());
        EXPECT_LE(a::trim(text).size(), text.size());
    }
}

} // namespace
