/*
 * Parses three textual date forms into milliseconds since 1970 UTC, or into no value when anything
 * does not fit. Each parser walks a position through the text with small helpers that check and
 * consume one piece, then demands that the text ends there. The calendar check and the day
 * arithmetic are left to utc_millis, after which the fraction is added and the zone offset
 * subtracted.
 */
#include "import/dates.h"

#include <chrono>

namespace tesmora::import {

namespace {

// Reads exactly `width` decimal digits at `pos` and moves past them.
std::optional<int> digits(std::string_view text, std::size_t& pos, std::size_t width)
{
    if (pos + width > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Moved only after all digits are accepted; on failure the position stays where it was.
    pos += width;
    return value;
}

bool expect(std::string_view text, std::size_t& pos, char c)
{
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// Milliseconds of a UTC calendar date and time of day; none for a day the calendar lacks.
std::optional<int64_t> utc_millis(int year, int month, int day, int hour, int minute, int second)
{
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    // Refuses days such as 2023-02-29. Second 60 is let through for leap seconds and lands on the
    // first second of the next minute. Negative parts need no test, since digits never yields
    // them.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    const auto days = sys_days(date).time_since_epoch().count();
    // Widened to 64 bits before multiplying, because milliseconds overflow an int within a month.
    // 1970-01-02 01:01:01 gives ((1 * 24 + 1) * 60 + 1) * 60000 + 1000 = 90061000.
    return ((static_cast<int64_t>(days) * 24 + hour) * 60 + minute) * 60000 +
           static_cast<int64_t>(second) * 1000;
}

// The digits of a second's fraction at `pos` in milliseconds (digits past the third add nothing),
// moving past them; none when no digit stands there.
std::optional<int64_t> fraction_millis(std::string_view text, std::size_t& pos)
{
    const std::size_t start = pos;
    int64_t millis = 0;
    // The weight of the next digit goes 100, 10, 1 and then 0, so ".5" gives 500 and ".1239" gives
    // 123: cut off, not rounded. Further digits are still consumed, which the callers' end-of-text
    // check relies on.
    int scale = 100;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        millis += (text[pos] - '0') * scale;
        scale /= 10;
        ++pos;
    }
    if (pos == start) return std::nullopt;
    return millis;
}

// The offset from UTC in minutes of "+hh:mm" or "-hh:mm" at `pos`, its sign included, moving past
// it; with `colon_optional`, "+hhmm" too.
std::optional<int64_t> offset_after_sign(std::string_view text, std::size_t& pos, bool colon_optional)
{
    // The caller has already seen '+' or '-' at this position, so the index is valid and anything
    // but '-' means plus.
    const int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    const auto hours = digits(text, pos, 2);
    if (!hours) return std::nullopt;
    if (colon_optional) {
        if (pos < text.size() && text[pos] == ':') ++pos;
    } else if (!expect(text, pos, ':')) {
        return std::nullopt;
    }
    const auto minutes = digits(text, pos, 2);
    if (!minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    // The sign covers hours and minutes together: "-05:30" is -330, not -270.
    return sign * (*hours * 60 + *minutes);
}

} // namespace

// The strict form: seconds and a zone are required, the fraction is optional.
// "2024-01-31T10:15:00.5+02:00" is accepted; the same text without its zone is not.
std::optional<int64_t> parse_rfc3339_millis(std::string_view text)
{
    std::size_t pos = 0;
    const auto year = digits(text, pos, 4);
    if (!year || !expect(text, pos, '-')) return std::nullopt;
    const auto month = digits(text, pos, 2);
    if (!month || !expect(text, pos, '-')) return std::nullopt;
    const auto day = digits(text, pos, 2);
    if (!day || pos >= text.size()) return std::nullopt;
    if (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ') return std::nullopt;
    ++pos;
    const auto hour = digits(text, pos, 2);
    if (!hour || !expect(text, pos, ':')) return std::nullopt;
    const auto minute = digits(text, pos, 2);
    if (!minute || !expect(text, pos, ':')) return std::nullopt;
    const auto second = digits(text, pos, 2);
    if (!second) return std::nullopt;

    int64_t fraction_ms = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        const auto fraction = fraction_millis(text, pos);
        if (!fraction) return std::nullopt;
        fraction_ms = *fraction;
    }

    int64_t offset_minutes = 0;
    if (pos >= text.size()) return std::nullopt;
    if (text[pos] == 'Z' || text[pos] == 'z') {
        ++pos;
    } else if (text[pos] == '+' || text[pos] == '-') {
        const auto offset = offset_after_sign(text, pos, false);
        if (!offset) return std::nullopt;
        offset_minutes = *offset;
    } else {
        return std::nullopt;
    }
    // Anything left after the zone, even a space, makes the whole text invalid.
    if (pos != text.size()) return std::nullopt;

    const auto base = utc_millis(*year, *month, *day, *hour, *minute, *second);
    if (!base) return std::nullopt;
    // Local time is UTC plus the offset, so the offset is taken away: 12:00 at +02:00 loses
    // 7200000 ms and becomes 10:00 UTC.
    return *base + fraction_ms - offset_minutes * 60000;
}

// The lenient form: a date may stand alone, seconds and zone may be missing, the fraction may
// follow a comma, and the offset may lack its colon.
std::optional<int64_t> parse_iso_date_millis(std::string_view text)
{
    std::size_t pos = 0;
    const auto year = digits(text, pos, 4);
    if (!year || !expect(text, pos, '-')) return std::nullopt;
    const auto month = digits(text, pos, 2);
    if (!month || !expect(text, pos, '-')) return std::nullopt;
    const auto day = digits(text, pos, 2);
    if (!day) return std::nullopt;
    // A date alone means midnight UTC.
    if (pos == text.size()) return utc_millis(*year, *month, *day, 0, 0, 0);
    if (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ') return std::nullopt;
    ++pos;
    const auto hour = digits(text, pos, 2);
    if (!hour || !expect(text, pos, ':')) return std::nullopt;
    const auto minute = digits(text, pos, 2);
    if (!minute) return std::nullopt;
    std::optional<int> second = 0;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        second = digits(text, pos, 2);
        if (!second) return std::nullopt;
    }
    int64_t fraction_ms = 0;
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
        ++pos;
        const auto fraction = fraction_millis(text, pos);
        if (!fraction) return std::nullopt;
        fraction_ms = *fraction;
    }
    // Stays 0 when no zone follows, so a time without one is read as UTC and not as local time.
    int64_t offset_minutes = 0;
    if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const auto offset = offset_after_sign(text, pos, true);
        if (!offset) return std::nullopt;
        offset_minutes = *offset;
    }
    if (pos != text.size()) return std::nullopt;
    const auto base = utc_millis(*year, *month, *day, *hour, *minute, *second);
    if (!base) return std::nullopt;
    return *base + fraction_ms - offset_minutes * 60000;
}

// Accepts only the compact form with a closing 'Z', such as "20240131T101500Z".
std::optional<int64_t> parse_enex_time(std::string_view text)
{
    std::size_t pos = 0;
    const auto year = digits(text, pos, 4);
    // Each part is read only if the one before it was, so a single test of the last part covers
    // the whole chain.
    const auto month = year ? digits(text, pos, 2) : std::nullopt;
    const auto day = month ? digits(text, pos, 2) : std::nullopt;
    if (!day || !expect(text, pos, 'T')) return std::nullopt;
    const auto hour = digits(text, pos, 2);
    const auto minute = hour ? digits(text, pos, 2) : std::nullopt;
    const auto second = minute ? digits(text, pos, 2) : std::nullopt;
    // Second 60 has to be refused here, since utc_millis would accept it.
    if (!second || !expect(text, pos, 'Z') || pos != text.size() || *second > 59) return std::nullopt;
    return utc_millis(*year, *month, *day, *hour, *minute, *second);
}

} // namespace tesmora::import
