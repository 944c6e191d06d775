/*
 * Reads due texts into a date with or without a time, and writes them as labels in English or
 * French. Everything public that takes a text goes through parse_due_date, which tries the full
 * date and time first and falls back on the date in the first ten bytes. Lateness is judged on the
 * moment a due date stands for, labels on its distance in days from today.
 */
#include "remember/due_dates.h"

#include "analysis/unicode.h"

#include <array>
#include <fmt/format.h>

namespace tesmora::remember {

namespace {

// Reads the numbers of a date pattern the way strict date parsers do: a field of up to `width`
// digits (at least one); a signed year may be longer after its sign.
class FieldReader
{
public:
    explicit FieldReader(std::string_view text) : text_(text) {}

    // Takes the digits off the front of the text and leaves the rest for the next call. A sign is
    // consumed even when no digit follows, so a reader is of no more use after a failure.
    std::optional<int64_t> number(std::size_t width, bool signed_year = false)
    {
        bool negative = false;
        std::size_t limit = width;
        if (signed_year && !text_.empty() && (text_.front() == '+' || text_.front() == '-')) {
            negative = text_.front() == '-';
            text_.remove_prefix(1);
            limit = 9; // enough for any year a calendar date can hold
        }
        int64_t value = 0;
        std::size_t n = 0;
        // Digits past the limit stay in the text, where the next separator fails on them: in
        // "2025-123-01" the month reads as 12, then "3" stands where "-" is expected.
        while (n < text_.size() && n < limit && text_[n] >= '0' && text_[n] <= '9') {
            value = value * 10 + (text_[n] - '0');
            ++n;
        }
        if (n == 0) return std::nullopt;
        text_.remove_prefix(n);
        return negative ? -value : value;
    }

    bool literal(char c)
    {
        if (text_.empty() || text_.front() != c) return false;
        text_.remove_prefix(1);
        return true;
    }

    bool done() const { return text_.empty(); }

private:
    std::string_view text_;
};

// Leaves what follows the day unread, for the caller to require a time or the end of the text.
// Fields may be shorter than their width: "2025-3-7" is read too.
std::optional<Date> read_date(FieldReader& in)
{
    const auto y = in.number(4, true);
    if (!y || !in.literal('-')) return std::nullopt;
    const auto m = in.number(2);
    if (!m || !in.literal('-')) return std::nullopt;
    const auto d = in.number(2);
    if (!d) return std::nullopt;
    return make_date(*y, static_cast<uint32_t>(*m), static_cast<uint32_t>(*d));
}

std::optional<DueDate> read_date_time(std::string_view text)
{
    FieldReader in(text);
    const auto date = read_date(in);
    if (!date || !in.literal('T')) return std::nullopt;
    const auto h = in.number(2);
    if (!h || !in.literal(':')) return std::nullopt;
    const auto m = in.number(2);
    // Nothing may follow the minutes: "2025-03-10T09:00:30" is refused here, and parse_due_date
    // then keeps its date without the time.
    if (!m || !in.done() || *h > 23 || *m > 59) return std::nullopt;
    return DueDate{DueDate::DateTime{*date, static_cast<unsigned>(*h), static_cast<unsigned>(*m)}};
}

std::optional<DueDate> read_date_only(std::string_view text)
{
    FieldReader in(text);
    const auto date = read_date(in);
    if (!date || !in.done()) return std::nullopt;
    return DueDate{DueDate::DateOnly{*date}};
}

constexpr std::array<std::string_view, 12> english_month_names{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> french_month_names{"janvier",   "février", "mars",     "avril",
                                                              "mai",       "juin",    "juillet",  "août",
                                                              "septembre", "octobre", "novembre", "décembre"};

std::string day_label(Date due, Date today, bool english)
{
    // Counted from today to the due date, so a past date is negative.
    switch (days_between(today, due)) {
    case -1:
        return english ? "yesterday" : "hier";
    case 0:
        return english ? "today" : "aujourd'hui";
    case 1:
        return english ? "tomorrow" : "demain";
    default:
        break;
    }
    // Months count from 1, the name tables from 0.
    const unsigned m = static_cast<unsigned>(due.month()) - 1;
    const unsigned d = static_cast<unsigned>(due.day());
    // In French only the first of the month is an ordinal: "1er mars", but "2 mars".
    std::string label = english ? fmt::format("{} {}", english_month_names[m], d)
                                : fmt::format("{} {}", d == 1 ? std::string("1er") : std::to_string(d),
                                              french_month_names[m]);
    // The year is shown only when it is not the current one: "Mar 3, 2026" or "3 mars 2026" seen
    // from 2025.
    if (due.year() != today.year()) {
        label += fmt::format("{}{}", english ? ", " : " ", static_cast<int>(due.year()));
    }
    return label;
}

std::string time_label(unsigned hour, unsigned minute, bool english)
{
    if (english) {
        // Hours 0 and 12 both show as 12: 0:00 gives "12 AM", 12:00 "12 PM" and 13:05 "1:05 PM".
        const unsigned h12 = hour % 12 == 0 ? 12 : hour % 12;
        const char* half = hour < 12 ? "AM" : "PM";
        return minute == 0 ? fmt::format("{} {}", h12, half) : fmt::format("{}:{:02} {}", h12, minute, half);
    }
    return minute == 0 ? fmt::format("{} h", hour) : fmt::format("{} h {:02}", hour, minute);
}

} // namespace

Date DueDate::date() const
{
    return std::visit([](const auto& f) { return f.date; }, form);
}

// A date without a time stands for the last second of its day, so it is not late while that day
// runs.
LocalTime DueDate::moment() const
{
    if (const auto* t = std::get_if<DateTime>(&form)) return local_time_of(t->date, t->hour, t->minute);
    return local_time_of(date(), 23, 59, 59);
}

std::optional<DueDate> parse_due_date(std::string_view due)
{
    if (auto full = read_date_time(due)) return full;
    // The ten bytes are those of a padded date, so "2025-03-10 at noon" gives its date. A short
    // "2025-3-7" is refused here, though "2025-3-7T09:00" was accepted above. A cut that would
    // split a multi-byte character is refused as well.
    if (due.size() < 10 || !analysis::is_char_boundary(due, 10)) return std::nullopt;
    return read_date_only(due.substr(0, 10));
}

bool is_due_before(std::string_view due, LocalTime now)
{
    const auto parsed = parse_due_date(due);
    // Strictly before: a due time equal to now is not late yet. A text without a readable date is
    // never late.
    return parsed && parsed->moment() < now;
}

std::optional<std::string> format_due_date(std::string_view due, Date today, bool english)
{
    const auto parsed = parse_due_date(due);
    if (!parsed) return std::nullopt;
    const std::string label = day_label(parsed->date(), today, english);
    if (const auto* t = std::get_if<DueDate::DateTime>(&parsed->form)) {
        return fmt::format("\U0001F4C5 {} {}", label, time_label(t->hour, t->minute, english));
    }
    return fmt::format("\U0001F4C5 {}", label);
}

// No badge when the text holds no readable date; otherwise the label goes with whether its moment
// has passed. `today` should be the day of `now`, or the two could disagree.
std::optional<DueBadge> due_badge(std::string_view due, Date today, LocalTime now, bool english)
{
    auto text = format_due_date(due, today, english);
    if (!text) return std::nullopt;
    return DueBadge{std::move(*text), is_due_before(due, now)};
}

} // namespace tesmora::remember
