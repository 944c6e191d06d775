#pragma once
// Calendar dates and local wall-clock times, as due dates are read, compared and shown. Dates are
// local: the user's "today" and "tomorrow", not UTC ones.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tesmora::remember {

using Date = std::chrono::year_month_day;
// A local date and time (wall clock of the user's time zone), to the microsecond: the range holds
// every year a due date can name (nanoseconds would end in 2262).
using LocalTime = std::chrono::local_time<std::chrono::microseconds>;

// The day, or none when the calendar has no such day (month 13, 31 April, 29 February of a
// common year, a year outside -32767..32767).
std::optional<Date> make_date(int64_t year, uint32_t month, uint32_t day);
// "%Y-%m-%d": the year on at least four digits (a sign before years outside 0..9999).
std::string format_date(Date date);
Date add_days(Date date, int64_t days);
// Whole days from `from` to `to` (negative when `to` is earlier).
int64_t days_between(Date from, Date to);
// Monday = 0 ... Sunday = 6.
unsigned weekday_from_monday(Date date);

LocalTime local_now();
Date local_today();
Date date_of(LocalTime time);
LocalTime local_time_of(Date date, unsigned hour, unsigned minute, unsigned second = 0);

} // namespace tesmora::remember
