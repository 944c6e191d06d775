#pragma once
// Due texts, as the date finder and the model write them: "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM",
// local time. A date-only due counts as due at 23:59:59 of its day.

#include "remember/calendar.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tesmora::remember {

struct DueDate
{
    struct DateOnly
    {
        Date date;
    };
    struct DateTime
    {
        Date date;
        unsigned hour = 0;
        unsigned minute = 0;
    };

    std::variant<DateOnly, DateTime> form;

    Date date() const;
    // The moment the point falls due: the minute, or 23:59:59 of a date-only due.
    LocalTime moment() const;
};

// The whole text as "%Y-%m-%dT%H:%M" is a DateTime; otherwise its first 10 bytes (when the tenth
// ends a character) as "%Y-%m-%d" are a DateOnly, whatever follows; anything else is none.
std::optional<DueDate> parse_due_date(std::string_view due);
// The due moment lies strictly before `now`; false for a text that does not read.
bool is_due_before(std::string_view due, LocalTime now);
// "📅 demain 17 h", "📅 Mar 15, 2027 9:30 AM"...; none for a text that does not read.
std::optional<std::string> format_due_date(std::string_view due, Date today, bool english);

// What the due-date pill shows: its text, and whether it is drawn in the overdue colour.
struct DueBadge
{
    std::string text;
    bool overdue = false;

    bool operator==(const DueBadge&) const = default;
};
std::optional<DueBadge> due_badge(std::string_view due, Date today, LocalTime now, bool english);

} // namespace tesmora::remember
