/*
 * Turns the listed notes into the rows of a timeline: a heading for each run of notes of one
 * month, then a row per note. The notes stay where they are; a sorted list of their positions
 * gives the order, and both the hash and the rows are made by walking it. Those positions are used
 * unchecked, so they must come from the same notes vector.
 */
#include "ui/timeline/timeline_rows.h"

#include "ui/notes/local_time.h"
#include "ui/notes/row_texts.h"
#include "ui/notes/sip_hash.h"
#include "ui/theme/language.h"

#include "ui/lists/orderings.h"

#include <array>
#include <numeric>
#include <optional>

namespace tesmora::ui::timeline {

using lists::TimelineRow;

// Only ids, modification times and their sequence count: another change to a note leaves the hash
// as it was. The 0xFF byte, found in no UTF-8 text, marks where an id ends.
uint64_t timeline_hash(const std::vector<records::ListedNote>& notes, const std::vector<std::size_t>& order)
{
    ui::notes::SipHasher13 hasher;
    for (std::size_t at : order) {
        hasher.write(notes[at].id);
        hasher.write_u8(0xFF);
        hasher.write_u64_le(static_cast<uint64_t>(notes[at].modified));
    }
    return hasher.finish();
}

TimelineOrder timeline_order(const std::vector<records::ListedNote>& notes)
{
    TimelineOrder order;
    order.positions.resize(notes.size());
    std::iota(order.positions.begin(), order.positions.end(), std::size_t(0));
    lists::sort_timeline_indices(order.positions, notes);
    order.hash = timeline_hash(notes, order.positions);
    return order;
}

// The local calendar date is counted as if it were a UTC one, so clock changes never shift it: 2
// January 1970 local time gives 1.
int64_t local_day(int64_t millis)
{
    using namespace std::chrono;
    const std::tm tm = ui::notes::local_time(millis);
    const year_month_day date{year(tm.tm_year + 1900), month(unsigned(tm.tm_mon + 1)),
                              day(unsigned(tm.tm_mday))};
    return sys_days(date).time_since_epoch().count();
}

std::chrono::year_month_day day_date(int64_t day)
{
    return std::chrono::year_month_day(std::chrono::sys_days(std::chrono::days(day)));
}

std::vector<TimelineRow> build_timeline_rows(const std::vector<records::ListedNote>& notes,
                                             const std::vector<std::size_t>& order)
{
    std::vector<TimelineRow> rows;
    // Room for one heading per eight notes, 91 rows for 80 notes; more headings merely reallocate.
    rows.reserve(order.size() + order.size() / 8 + 1);
    std::optional<std::pair<int32_t, uint32_t>> previous_month;
    int32_t previous_day = 0;
    for (std::size_t at : order) {
        const records::ListedNote& note = notes[at];
        // A date of the calendar's years is a few million days from 1970 at most.
        const auto day = static_cast<int32_t>(local_day(note.modified));
        const auto date = day_date(day);
        const std::pair<int32_t, uint32_t> month{int32_t(date.year()), unsigned(date.month())};
        TimelineRow::NoteRow row{note.id, std::nullopt};
        // Notes of 3 March, 3 March, 1 March and 27 February give heading, day, no day, day,
        // heading, day.
        if (!previous_month || *previous_month != month) {
            rows.push_back(TimelineRow{TimelineRow::Month{month.first, month.second}});
            row.day = day;
        } else if (day != previous_day) {
            row.day = day;
        }
        rows.push_back(TimelineRow{std::move(row)});
        previous_month = month;
        previous_day = day;
    }
    return rows;
}

std::string month_label(int32_t year, uint32_t month)
{
    // A month outside 1 to 12 reads as January rather than past the table.
    const std::size_t index = (month >= 1 && month <= 12) ? month - 1 : 0;
    const std::string_view name =
        theme::is_english() ? ui::notes::MONTHS_EN[index] : ui::notes::MONTHS_FR[index];
    return std::string(name) + " " + std::to_string(year);
}

std::string month_chip_label(uint32_t month)
{
    static constexpr std::array<std::string_view, 12> short_fr = {
        "janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."};
    const std::size_t index = (month >= 1 && month <= 12) ? month - 1 : 0;
    // Three letters would not tell juin from juillet, hence the French table.
    if (theme::is_english()) return std::string(ui::notes::MONTHS_EN[index].substr(0, 3));
    return std::string(short_fr[index]);
}

} // namespace tesmora::ui::timeline
