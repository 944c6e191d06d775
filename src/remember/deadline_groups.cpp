/*
 * Sorts deadline items into buckets by how far their due lies from now, and builds what the tab
 * shows: headed groups with badges, and the search button. deadlines_tab collects the items,
 * group_deadlines files each one through deadline_bucket, and find_deadlines_button adds its part.
 * No function here reads the clock itself: the caller passes the time in, and today is derived
 * from it, so the two agree throughout one call.
 */
#include "remember/deadline_groups.h"

#include "remember/analysis_schedule.h"
#include "store/store.h"

#include <algorithm>
#include <chrono>

namespace tesmora::remember {

std::string_view bucket_heading(DeadlineBucket bucket, bool english)
{
    switch (bucket) {
    case DeadlineBucket::Overdue:
        return english ? "Overdue" : "En retard";
    case DeadlineBucket::Today:
        return english ? "Today" : "Aujourd'hui";
    case DeadlineBucket::Tomorrow:
        return english ? "Tomorrow" : "Demain";
    case DeadlineBucket::ThisWeek:
        return english ? "This week" : "Cette semaine";
    case DeadlineBucket::Later:
        return english ? "Later" : "Plus tard";
    case DeadlineBucket::NoDate:
        return english ? "No date" : "Sans date";
    case DeadlineBucket::Done:
        return english ? "Done" : "Fait";
    }
    // Reached only by a value that is none of the enumerators, which gets an empty heading.
    return {};
}

int bucket_palette_entry(DeadlineBucket bucket)
{
    switch (bucket) {
    case DeadlineBucket::Overdue:
        return 17;
    case DeadlineBucket::Today:
        return 19;
    case DeadlineBucket::Tomorrow:
    case DeadlineBucket::ThisWeek:
        return 15;
    case DeadlineBucket::Later:
    case DeadlineBucket::NoDate:
        return 12;
    case DeadlineBucket::Done:
        return 18;
    }
    return 12;
}

std::size_t bucket_row_limit(DeadlineBucket bucket)
{
    return bucket == DeadlineBucket::Done ? 30 : 500;
}

std::string deadline_heading(DeadlineBucket bucket, bool english)
{
    std::string heading(bucket_heading(bucket, english));
    // The headings are ASCII in both languages.
    std::ranges::transform(heading, heading.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return heading;
}

DeadlineBucket deadline_bucket(const DeadlineItem& item, Date today, LocalTime now)
{
    // A due text that parse_due_date cannot read counts as no due at all: the item goes under
    // NoDate and is not dropped.
    return deadline_bucket(item.done, item.due ? parse_due_date(*item.due) : std::nullopt, today, now);
}

DeadlineBucket deadline_bucket(bool done, const std::optional<DueDate>& due, Date today, LocalTime now)
{
    if (done) return DeadlineBucket::Done;
    if (!due) return DeadlineBucket::NoDate;
    // Tested before the days are counted, so a due whose moment passed earlier today is Overdue
    // and not Today.
    if (due->moment() < now) return DeadlineBucket::Overdue;
    const int64_t ahead = days_between(today, due->date());
    if (ahead <= 0) return DeadlineBucket::Today;
    if (ahead == 1) return DeadlineBucket::Tomorrow;
    // The week is the next seven days, not the calendar week: on a Friday, the following Friday is
    // 7 days ahead and still ThisWeek, while the Saturday after it, at 8, is Later.
    if (ahead > 7) return DeadlineBucket::Later;
    return DeadlineBucket::ThisWeek;
}

std::vector<DeadlineGroup> group_deadlines(const std::vector<DeadlineItem>& items, LocalTime now,
                                           bool english)
{
    const Date today = date_of(now);
    // A bucket's numeric value is its index here, so each must stay below the size of
    // all_deadline_buckets. Rows keep the order of items within their bucket; nothing is sorted
    // here.
    std::array<std::vector<const DeadlineItem*>, all_deadline_buckets.size()> members;
    for (const DeadlineItem& item : items) {
        members[static_cast<std::size_t>(deadline_bucket(item, today, now))].push_back(&item);
    }

    std::vector<DeadlineGroup> groups;
    std::size_t number = 0;
    for (DeadlineBucket bucket : all_deadline_buckets) {
        const auto& rows = members[static_cast<std::size_t>(bucket)];
        if (rows.empty()) continue;
        // The count is taken before the row limit applies: 42 done items give a count of 42 with
        // 30 rows.
        DeadlineGroup group{bucket, deadline_heading(bucket, english), rows.size(), {}};
        const std::size_t shown = std::min(rows.size(), bucket_row_limit(bucket));
        for (std::size_t i = 0; i < shown; ++i) {
            const DeadlineItem& item = *rows[i];
            auto badge = item.due ? due_badge(*item.due, today, now, english) : std::nullopt;
            // The number runs on from group to group and counts only the rows shown: after 3
            // Overdue rows, the first Today row is number 3.
            group.rows.push_back({number++, item, std::move(badge)});
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

std::optional<FindDeadlinesButton>
find_deadlines_button(const store::Store& store, const std::set<std::string>& ai_in_flight, bool english)
{
    // Without a stored key there is no button, even while a search is in flight.
    if (!stored_api_key(store)) return std::nullopt;
    if (ai_in_flight.contains(std::string(recent_search_key))) {
        return FindDeadlinesButton{true, english ? "Claude is reading your notes…" : "Claude lit tes notes…"};
    }
    return FindDeadlinesButton{false, english ? "Find deadlines in my recent notes"
                                              : "Chercher les échéances dans mes notes récentes"};
}

std::string_view no_deadlines_text(bool english)
{
    return english
               ? "Nothing due. Tasks - [ ] with a date (“tomorrow”, “friday 5pm”, “Dec 15”) show up here."
               : "Rien d'échu. Les tâches - [ ] avec une date (« demain », « vendredi 17 h », « 15 déc ») "
                 "apparaissent ici.";
}

DeadlinesTab deadlines_tab(const store::Store& store, const std::vector<records::Note>& notes,
                           const std::set<std::string>& ai_in_flight, LocalTime now, bool english)
{
    // Collecting and grouping use the same now, so both work from the same day even when midnight
    // passes between them.
    const auto items = collect_deadlines(store, notes, date_of(now));
    return {group_deadlines(items, now, english), find_deadlines_button(store, ai_in_flight, english)};
}

} // namespace tesmora::remember
