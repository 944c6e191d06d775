/*
 * Builds the deadline rows afresh from the notes' bodies and stored points, then counts those that
 * are due. The marks are read once, before the notes, and looked up for each point. Rows are
 * gathered note by note, task lines ahead of points, and sorted once at the end. The badge count
 * works on the finished rows alone.
 */
#include "remember/deadlines.h"

#include "analysis/tasks.h"
#include "remember/date_finder.h"
#include "remember/due_dates.h"
#include "remember/point_marks.h"
#include "secrets/redact.h"
#include "store/store.h"

#include <algorithm>

namespace tesmora::remember {

std::vector<DeadlineItem> collect_deadlines(const store::Store& store,
                                            const std::vector<records::Note>& notes, Date today,
                                            int64_t now_ms)
{
    const PointMarks marks = read_point_marks(store);
    std::vector<DeadlineItem> rows;
    for (const records::Note& note : notes) {
        // Rows are shown outside the editor: a confirmed password stays masked in the title and in
        // the texts; a point keeps the mark of its stored text.
        const std::string title = secrets::redacted_display_title(note);
        for (auto& task : secrets::masked_task_lines(note.body, note.secrets.yes)) {
            // The date is looked for before the row takes the task's text by move.
            auto due = find_date_in_text(task.text, today);
            rows.push_back({note.id, title, std::move(task.text), std::move(due),
                            DeadlineOrigin{DeadlineOrigin::TaskLine{task.line}}, task.done});
        }
        auto points = store.ai_points(note.id);
        if (!points) continue;
        for (records::Point& point : *points) {
            std::string key = point_mark_key(note.id, point.texte);
            const auto mark = marks.find(key);
            const std::string_view state =
                mark == marks.end() ? std::string_view() : std::string_view(mark->second);
            // A snooze hides the row only while its end is later than now: at that exact
            // millisecond the row is back.
            if (const auto until = snoozed_until(state); until && *until > now_ms) continue;
            std::optional<std::string> due;
            // An empty due text becomes no due at all, so that the row sorts with the undated
            // ones.
            if (!point.echeance.empty()) due = std::move(point.echeance);
            rows.push_back({note.id, title, secrets::redact_text(point.texte, note.secrets.yes),
                            std::move(due),
                            DeadlineOrigin{DeadlineOrigin::AiPoint{std::move(key), std::move(point.genre)}},
                            state == mark_done});
        }
    }
    // Dated rows come first, compared as plain text: "2025-03-10" stands before
    // "2025-03-10T09:00", being its prefix. The sort must be stable, as rows with equal due texts,
    // or none, keep the order they were gathered in.
    std::ranges::stable_sort(rows, [](const DeadlineItem& a, const DeadlineItem& b) {
        if (a.due.has_value() != b.due.has_value()) return a.due.has_value();
        return a.due && *a.due < *b.due;
    });
    return rows;
}

std::vector<DeadlineItem> collect_deadlines(const store::Store& store,
                                            const std::vector<records::Note>& notes, Date today)
{
    return collect_deadlines(store, notes, today, records::now_millis());
}

std::size_t due_tab_badge_count(const std::vector<DeadlineItem>& items, Date today)
{
    return static_cast<std::size_t>(std::ranges::count_if(items, [&](const DeadlineItem& item) {
        if (item.done || !item.due) return false;
        const auto parsed = parse_due_date(*item.due);
        // The difference runs from the due date to today: yesterday gives 1 and counts, today 0
        // and counts, tomorrow -1 and does not. A due text that holds no readable date is not
        // counted.
        return parsed && days_between(parsed->date(), today) >= 0;
    }));
}

} // namespace tesmora::remember
