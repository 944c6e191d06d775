/*
 * Works on dates by turning them into counts of days, so that adding, subtracting and finding a
 * weekday are integer arithmetic. Local time is the system clock's time shifted by the zone's
 * current offset, and today is that time rounded down to a day. Only make_date checks its input.
 */
#include "remember/calendar.h"

#include <ctime>
#include <fmt/format.h>

namespace tesmora::remember {

using namespace std::chrono;

std::optional<Date> make_date(int64_t y, uint32_t m, uint32_t d)
{
    // The range is tested on the 64-bit value, before the cast to int could turn a huge year into
    // a valid one.
    if (y < static_cast<int>(year::min()) || y > static_cast<int>(year::max())) return std::nullopt;
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    const Date date{year{static_cast<int>(y)}, month{m}, day{d}};
    if (!date.ok()) return std::nullopt;
    return date;
}

std::string format_date(Date date)
{
    const int y = static_cast<int>(date.year());
    const unsigned m = static_cast<unsigned>(date.month());
    const unsigned d = static_cast<unsigned>(date.day());
    if (y >= 0 && y <= 9999) return fmt::format("{:04}-{:02}-{:02}", y, m, d);
    return fmt::format("{}{:04}-{:02}-{:02}", y < 0 ? '-' : '+', y < 0 ? -y : y, m, d);
}

Date add_days(Date date, int64_t n)
{
    return Date{sys_days{date} + days{n}};
}

int64_t days_between(Date from, Date to)
{
    return (sys_days{to} - sys_days{from}).count();
}

unsigned weekday_from_monday(Date date)
{
    return weekday{sys_days{date}}.iso_encoding() - 1;
}

LocalTime local_now()
{
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm parts{};
    long offset = 0;
    // If the conversion fails, the offset stays 0 and the result is UTC time.
    if (localtime_r(&t, &parts) != nullptr) offset = parts.tm_gmtoff;
    return LocalTime{duration_cast<microseconds>(now.time_since_epoch()) + seconds{offset}};
}

Date local_today()
{
    return date_of(local_now());
}

Date date_of(LocalTime time)
{
    // Rounding down, not toward zero, keeps times before 1970 on their own day.
    return Date{floor<days>(time)};
}

LocalTime local_time_of(Date date, unsigned hour, unsigned minute, unsigned second)
{
    return LocalTime{local_days{date}} + hours{hour} + minutes{minute} + seconds{second};
}

} // namespace tesmora::remember
