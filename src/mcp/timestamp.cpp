/*
 * Turns a millisecond count into UTC date text by splitting it into days, seconds of the day and a
 * fraction, each rounded down so that the remainders are never negative.
 */
#include "mcp/timestamp.h"

#include <fmt/format.h>

namespace tesmora::mcp {
namespace {

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
void civil_from_days(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    // Day 0 becomes 0000-03-01: with years starting in March, the leap day comes last and month
    // lengths follow one formula.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    // `mp` counts from March as 0, so 10 and 11 are January and February of the next calendar
    // year.
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

int64_t floor_div(int64_t a, int64_t b)
{
    // Division truncates toward zero: -1 / 1000 is 0, corrected here to -1, which leaves a
    // fraction of 999.
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// 0000-01-01T00:00:00.000 and 9999-12-31T23:59:59.999.
constexpr int64_t first_millis = -62167219200000;
constexpr int64_t last_millis = 253402300799999;

} // namespace

std::string timestamp_text(int64_t millis)
{
    // Also keeps the year within four digits.
    if (millis < first_millis || millis > last_millis) return {};
    const int64_t seconds = floor_div(millis, 1000);
    const auto fraction = static_cast<unsigned>(millis - seconds * 1000);
    const int64_t days = floor_div(seconds, 86400);
    const auto second_of_day = static_cast<unsigned>(seconds - days * 86400);
    int64_t year = 0;
    unsigned month = 0, day = 0;
    civil_from_days(days, year, month, day);
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", year, month, day,
                                   second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60);
    if (fraction != 0) text += fmt::format(".{:03}", fraction);
    text += "+00:00";
    return text;
}

} // namespace tesmora::mcp
