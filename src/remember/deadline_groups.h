#pragma once
// The deadlines tab as data: the rows of the deadline list sorted into seven groups by how soon they
// are due, each row with its running number and its due-date badge. The widgets only draw this.

#include "remember/calendar.h"
#include "remember/deadlines.h"
#include "remember/due_dates.h"

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::remember {

// In display order.
enum class DeadlineBucket { Overdue, Today, Tomorrow, ThisWeek, Later, NoDate, Done };

inline constexpr std::array all_deadline_buckets{
    DeadlineBucket::Overdue, DeadlineBucket::Today,  DeadlineBucket::Tomorrow, DeadlineBucket::ThisWeek,
    DeadlineBucket::Later,   DeadlineBucket::NoDate, DeadlineBucket::Done};

// "En retard" / "Overdue"...
std::string_view bucket_heading(DeadlineBucket bucket, bool english);
// The PALETTE entry of the heading: 17 red, 19 orange, 15 accent, 12 muted, 18 green.
int bucket_palette_entry(DeadlineBucket bucket);
// How many of the group's rows are drawn: 30 done rows, 500 of any other group.
std::size_t bucket_row_limit(DeadlineBucket bucket);

// The first group whose test the row passes; `now` is the local time, today its date.
DeadlineBucket deadline_bucket(const DeadlineItem& item, Date today, LocalTime now);
// The same for a row already read: done or not, and its due text as parse_due_date reads it.
DeadlineBucket deadline_bucket(bool done, const std::optional<DueDate>& due, Date today, LocalTime now);
// The group's heading as drawn: its text in the language, in capitals ("EN RETARD").
std::string deadline_heading(DeadlineBucket bucket, bool english);

struct DeadlineRow
{
    std::size_t number = 0; // counts the drawn rows from 0 across the groups: "echeance{n}"
    DeadlineItem item;
    std::optional<DueBadge> badge;

    bool operator==(const DeadlineRow&) const = default;
};

struct DeadlineGroup
{
    DeadlineBucket bucket = DeadlineBucket::NoDate;
    std::string heading;           // upper case, as drawn ("EN RETARD")
    std::size_t total = 0;         // every row of the group, drawn or not
    std::vector<DeadlineRow> rows; // the drawn ones, at most bucket_row_limit

    bool operator==(const DeadlineGroup&) const = default;
};

// The groups that hold at least one row, in display order; rows keep the list's order.
std::vector<DeadlineGroup> group_deadlines(const std::vector<DeadlineItem>& items, LocalTime now,
                                           bool english);

// The button under the groups, shown only with an API key: while the search of recent notes runs
// ("*" in flight) it reads "Claude lit tes notes…" and takes no click.
struct FindDeadlinesButton
{
    bool running = false;
    std::string label;

    bool operator==(const FindDeadlinesButton&) const = default;
};
std::optional<FindDeadlinesButton>
find_deadlines_button(const store::Store& store, const std::set<std::string>& ai_in_flight, bool english);

// The text shown when no row at all is drawn.
std::string_view no_deadlines_text(bool english);

// Everything the tab shows, for the local time `now`. Two equal values draw the same widgets.
struct DeadlinesTab
{
    std::vector<DeadlineGroup> groups;
    std::optional<FindDeadlinesButton> button;

    bool operator==(const DeadlinesTab&) const = default;
};
DeadlinesTab deadlines_tab(const store::Store& store, const std::vector<records::Note>& notes,
                           const std::set<std::string>& ai_in_flight, LocalTime now, bool english);

} // namespace tesmora::remember
