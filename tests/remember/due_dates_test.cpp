/*
 * Checks how a due text is read, compared with the present moment and put into words.
 * parse_due_date decides whether a text holds a date, with or without a time, and the other
 * functions are tested on the same kinds of text, including ones that hold no date. Now and today
 * are passed in, so results do not depend on the system clock.
 */
#include "remember/due_dates.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using tesmora::remember::Date;
using tesmora::remember::DueBadge;
using tesmora::remember::DueDate;
using tesmora::remember::format_due_date;
using tesmora::remember::is_due_before;
using tesmora::remember::local_time_of;
using tesmora::remember::LocalTime;
using tesmora::remember::parse_due_date;

constexpr Date d(int y, unsigned m, unsigned dd)
{
    return Date{year{y}, month{m}, day{dd}};
}

TEST(ParseDueDate, ReadsBothFormsAndIgnoresWhatFollowsADate)
{
    const auto full = parse_due_date("2026-03-15T10:00");
    ASSERT_TRUE(full);
    const auto* t = std::get_if<DueDate::DateTime>(&full->form);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->date, d(2026, 3, 15));
    EXPECT_EQ(t->hour, 10u);
    EXPECT_EQ(t->minute, 0u);

    // A time counts only when the text is exactly a date, "T" and a valid HH:MM. With seconds,
    // other words or hour 25 after it, the first ten bytes still give a plain date.
    for (const char* text :
         {"2026-03-15", "2026-03-15T10:00:00", "2026-03-15 whatever", "2026-03-15T25:00"}) {
        const auto only = parse_due_date(text);
        ASSERT_TRUE(only) << text;
        ASSERT_TRUE(std::holds_alternative<DueDate::DateOnly>(only->form)) << text;
        EXPECT_EQ(only->date(), d(2026, 3, 15)) << text;
    }
    // A well-shaped date must also exist in the calendar: 30 February and month 13 are refused,
    // even with a valid time behind them.
    for (const char* text : {"2026-03-1", "15/03/2026", "", "demain", "2026-02-30", "2026-13-01T10:00",
                             // the tenth byte falls inside "é"
                             "2026-03-1\xC3\xA9"}) {
        EXPECT_FALSE(parse_due_date(text).has_value()) << text;
    }
}

TEST(IsDueBefore, ADateOnlyIsDueAtTheLastSecondOfItsDay)
{
    // The comparison is strict. At 23:59:59 exactly the date is not yet past; half a second later
    // it is, before midnight comes.
    const LocalTime last_second = local_time_of(d(2026, 3, 15), 23, 59, 59);
    EXPECT_FALSE(is_due_before("2026-03-15", last_second));
    EXPECT_TRUE(is_due_before("2026-03-15", last_second + milliseconds(500)));
    const LocalTime ten = local_time_of(d(2026, 3, 15), 10, 0);
    EXPECT_FALSE(is_due_before("2026-03-15T10:00", ten));
    EXPECT_TRUE(is_due_before("2026-03-15T10:00", ten + microseconds(1)));
    // A text that is no date is never past due, however late it gets.
    EXPECT_FALSE(is_due_before("demain", ten + days(1000)));
    // Far dates stay in the future.
    EXPECT_FALSE(is_due_before("2999-03-14", ten));
    // A 64-bit count of nanoseconds since 1970 runs out in 2262, so dates this far off would wrap
    // into the past if the comparison were made in that unit.
    EXPECT_FALSE(is_due_before("9999-12-31T23:59", ten));
}

struct FormatCase
{
    const char* due;
    const char* french;
    const char* english;
};

TEST(FormatDueDate, WordsTheDateRelativeToTodayInBothLanguages)
{
    const Date today = d(2026, 3, 11);
    // The year is written only when it differs from today's, and minutes only when they are not
    // zero. Hours 0 and 12 both become 12 in English, as AM and PM.
    const std::vector<FormatCase> cases{
        {"2026-03-10", "📅 hier", "📅 yesterday"},
        {"2026-03-11", "📅 aujourd'hui", "📅 today"},
        {"2026-03-12T17:00", "📅 demain 17 h", "📅 tomorrow 5 PM"},
        {"2026-03-11T00:30", "📅 aujourd'hui 0 h 30", "📅 today 12:30 AM"},
        {"2026-03-11T00:00", "📅 aujourd'hui 0 h", "📅 today 12 AM"},
        {"2026-03-11T12:05", "📅 aujourd'hui 12 h 05", "📅 today 12:05 PM"},
        {"2026-05-01", "📅 1er mai", "📅 May 1"},
        {"2026-05-01T09:05", "📅 1er mai 9 h 05", "📅 May 1 9:05 AM"},
        {"2027-01-02T12:00", "📅 2 janvier 2027 12 h", "📅 Jan 2, 2027 12 PM"},
        {"2027-03-15T09:30", "📅 15 mars 2027 9 h 30", "📅 Mar 15, 2027 9:30 AM"},
        {"2026-03-09", "📅 9 mars", "📅 Mar 9"},
        {"2026-12-31", "📅 31 décembre", "📅 Dec 31"},
        {"2025-12-31T23:59", "📅 31 décembre 2025 23 h 59", "📅 Dec 31, 2025 11:59 PM"},
        {"2026-03-15 whatever", "📅 15 mars", "📅 Mar 15"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_due_date(c.due, today, false), std::optional<std::string>(c.french)) << c.due;
        EXPECT_EQ(format_due_date(c.due, today, true), std::optional<std::string>(c.english)) << c.due;
    }
    EXPECT_EQ(format_due_date("demain", today, false), std::nullopt);
    // Across a year boundary the neighbour days keep their words and carry no year.
    EXPECT_EQ(format_due_date("2026-12-31", d(2027, 1, 1), true), std::optional<std::string>("📅 yesterday"));
}

TEST(DueBadge, IsRedOnlyOnceTheDueMomentHasPassed)
{
    const LocalTime now = local_time_of(d(2026, 3, 11), 10, 0);
    EXPECT_EQ(tesmora::remember::due_badge("2026-03-10", d(2026, 3, 11), now, false),
              (DueBadge{"📅 hier", true}));
    EXPECT_EQ(tesmora::remember::due_badge("2026-03-12T17:00", d(2026, 3, 11), now, true),
              (DueBadge{"📅 tomorrow 5 PM", false}));
    // Red follows the moment, not the day: 9 AM is past at 10:00 although the badge still says
    // today.
    EXPECT_EQ(tesmora::remember::due_badge("2026-03-11T09:00", d(2026, 3, 11), now, true),
              (DueBadge{"📅 today 9 AM", true}));
    EXPECT_EQ(tesmora::remember::due_badge("demain", d(2026, 3, 11), now, true), std::nullopt);
}

} // namespace
