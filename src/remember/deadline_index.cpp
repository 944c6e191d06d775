#include "remember/deadline_index.h"

#include "analysis/tasks.h"
#include "records/records.h"
#include "remember/date_finder.h"
#include "secrets/redact.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace tesmora::remember {

namespace {

// Entries of notes no longer listed are dropped once there are this many more than notes.
constexpr std::size_t spare_entries = 1024;

} // namespace

std::optional<DueDate> DeadlineIndex::parsed_of(const Entry& entry, const Member& member) const
{
    if (member.row < entry.tasks.size()) return entry.tasks[member.row].parsed;
    return entry.points[member.row - entry.tasks.size()].parsed;
}

DeadlineIndex::Entry& DeadlineIndex::entry_of(const store::Note& note, const PointsByNote& points)
{
    auto [at, made] = entries_.try_emplace(note.id);
    Entry& entry = at->second;
    // A note's text only changes with its modified time; a changed note is also named by the caller.
    if (made || entry.modified != note.modified || entry.body_size != note.body.size()) {
        entry.modified = note.modified;
        entry.body_size = note.body.size();
        entry.tasks.clear();
        for (auto& task : analysis::task_lines(note.body)) {
            TaskRow row;
            row.line = static_cast<uint32_t>(task.line);
            row.done = task.done;
            if (auto due = find_date_in_text(task.text, day_)) {
                row.parsed = parse_due_date(*due);
                row.due = std::move(*due);
            }
            entry.tasks.push_back(std::move(row));
        }
        entry.title.reset();
        entry.task_texts.clear();
        entry.points.clear();
        made = true;
    }
    // Points are written without their note: they are compared whenever the caller could not say
    // which notes changed.
    const auto found = points.find(note.id);
    static const std::vector<store::Point> none;
    const std::vector<store::Point>& listed = found == points.end() ? none : found->second;
    if (made || points_unsure_) {
        if (!made && same_points(listed, entry.points)) return entry;
        entry.points.clear();
        for (const store::Point& point : listed) {
            PointRow row;
            row.key = point_mark_key(note.id, point.texte);
            row.genre = point.genre;
            row.text = point.texte;
            row.due = point.echeance;
            if (!row.due.empty()) row.parsed = parse_due_date(row.due);
            entry.points.push_back(std::move(row));
        }
    }
    return entry;
}

bool DeadlineIndex::same_points(const std::vector<store::Point>& points, const std::vector<PointRow>& rows)
{
    if (points.size() != rows.size()) return false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].texte != rows[i].text || points[i].echeance != rows[i].due ||
            points[i].genre != rows[i].genre)
            return false;
    }
    return true;
}

bool DeadlineIndex::refresh(const std::vector<store::Note>& notes, const PointsByNote& points,
                            const std::optional<std::vector<std::string>>& changed, const PointMarks* marks,
                            LocalTime now, int64_t now_ms)
{
    bool stale = !arranged_ || now >= valid_until_ || now_ms >= valid_until_ms_;
    const Date today = date_of(now);
    if (!has_day_ || today != day_) {
        // The task lines' words ("demain", "vendredi") name other dates from another day.
        entries_.clear();
        day_ = today;
        has_day_ = true;
        stale = true;
    }
    points_unsure_ = !changed;
    if (!changed) {
        // Any note may have been rewritten in place (same modified time, same length): none of
        // the kept rows can be trusted.
        entries_.clear();
        stale = true;
    } else if (!changed->empty()) {
        for (const auto& id : *changed)
            entries_.erase(id);
        stale = true;
    }
    if (marks && *marks != marks_) {
        marks_ = *marks;
        stale = true;
    }
    if (!stale) return false;
    now_ = now;
    now_ms_ = now_ms;
    arrange(notes, points);
    points_unsure_ = false;
    return true;
}

void DeadlineIndex::arrange(const std::vector<store::Note>& notes, const PointsByNote& points)
{
    for (auto& members : members_)
        members.clear();
    by_note_.assign(notes.size(), nullptr);
    badge_ = 0;
    grouped_english_.reset();
    // Until midnight at most: the day's words and labels change then.
    valid_until_ = local_time_of(add_days(day_, 1), 0, 0);
    valid_until_ms_ = std::numeric_limits<int64_t>::max();

    auto add = [&](uint32_t note, uint32_t row, bool done, const std::string& due,
                   const std::optional<DueDate>& parsed) {
        const DeadlineBucket bucket = deadline_bucket(done, parsed, day_, now_);
        if (!done && parsed) {
            if (days_between(parsed->date(), day_) >= 0) ++badge_;
            // The row turns overdue once its moment has passed.
            const LocalTime moment = parsed->moment();
            if (moment >= now_) valid_until_ = std::min(valid_until_, moment + std::chrono::microseconds(1));
        }
        members_[static_cast<std::size_t>(bucket)].push_back(
            Member{note, row, due.empty() ? nullptr : &due, done});
    };
    for (std::size_t i = 0; i < notes.size(); ++i) {
        Entry& entry = entry_of(notes[i], points);
        by_note_[i] = &entry;
        const auto note = static_cast<uint32_t>(i);
        for (std::size_t r = 0; r < entry.tasks.size(); ++r) {
            const TaskRow& task = entry.tasks[r];
            add(note, static_cast<uint32_t>(r), task.done, task.due, task.parsed);
        }
        for (std::size_t k = 0; k < entry.points.size(); ++k) {
            const PointRow& point = entry.points[k];
            const auto mark = marks_.find(point.key);
            const std::string_view state = mark == marks_.end() ? std::string_view() : mark->second;
            if (const auto until = snoozed_until(state); until && *until > now_ms_) {
                valid_until_ms_ = std::min(valid_until_ms_, *until);
                continue;
            }
            add(note, static_cast<uint32_t>(entry.tasks.size() + k), state == mark_done, point.due,
                point.parsed);
        }
    }
    arranged_ = true;
    ++arrangement_;

    if (entries_.size() > notes.size() + spare_entries) {
        std::unordered_set<std::string_view> listed;
        for (const auto& note : notes)
            listed.insert(note.id);
        std::erase_if(entries_, [&](const auto& entry) { return !listed.contains(entry.first); });
    }
}

DeadlineItem DeadlineIndex::item_of(const store::Note& note, Entry& entry, const Member& member) const
{
    // Rows are shown outside the editor: a confirmed password in the first line stays masked.
    if (!entry.title) entry.title = secrets::redacted_display_title(note);
    if (member.row < entry.tasks.size()) {
        if (entry.task_texts.empty()) {
            for (auto& task : analysis::task_lines(note.body))
                entry.task_texts.push_back(std::move(task.text));
        }
        const TaskRow& task = entry.tasks[member.row];
        return DeadlineItem{note.id,
                            *entry.title,
                            entry.task_texts[member.row],
                            task.due.empty() ? std::nullopt : std::optional<std::string>(task.due),
                            DeadlineOrigin{DeadlineOrigin::TaskLine{task.line}},
                            member.done};
    }
    const PointRow& point = entry.points[member.row - entry.tasks.size()];
    return DeadlineItem{note.id,
                        *entry.title,
                        point.text,
                        point.due.empty() ? std::nullopt : std::optional<std::string>(point.due),
                        DeadlineOrigin{DeadlineOrigin::AiPoint{point.key, point.genre}},
                        member.done};
}

const std::vector<DeadlineGroup>& DeadlineIndex::groups(const std::vector<store::Note>& notes, bool english)
{
    if (grouped_english_ == english) return groups_;
    grouped_english_ = english;
    groups_.clear();
    std::size_t number = 0;
    for (DeadlineBucket bucket : all_deadline_buckets) {
        const std::vector<Member>& members = members_[static_cast<std::size_t>(bucket)];
        if (members.empty()) continue;
        const std::size_t limit = std::min(members.size(), bucket_row_limit(bucket));
        // The list's order: rows with a due text by that text, then the others, each kind in list
        // order. The members are in list order already: only the dated ones need sorting, and only
        // as far as the group shows them.
        std::vector<const Member*> dated, undated;
        for (const Member& m : members)
            (m.due ? dated : undated).push_back(&m);
        const std::size_t sorted = std::min(limit, dated.size());
        std::partial_sort(dated.begin(), dated.begin() + static_cast<std::ptrdiff_t>(sorted), dated.end(),
                          [](const Member* a, const Member* b) {
                              if (const int c = a->due->compare(*b->due); c != 0) return c < 0;
                              return a->note != b->note ? a->note < b->note : a->row < b->row;
                          });
        DeadlineGroup group{bucket, deadline_heading(bucket, english), members.size(), {}};
        group.rows.reserve(limit);
        for (std::size_t i = 0; i < limit; ++i) {
            const Member& m = i < sorted ? *dated[i] : *undated[i - sorted];
            if (m.note >= notes.size() || !by_note_[m.note]) continue;
            DeadlineItem item = item_of(notes[m.note], *by_note_[m.note], m);
            auto badge = item.due ? due_badge(*item.due, day_, now_, english) : std::nullopt;
            group.rows.push_back({number++, std::move(item), std::move(badge)});
        }
        groups_.push_back(std::move(group));
    }
    return groups_;
}

std::vector<DeadlineItem> DeadlineIndex::items(const std::vector<store::Note>& notes) const
{
    std::vector<DeadlineItem> rows;
    std::vector<Member> all;
    for (const auto& members : members_)
        all.insert(all.end(), members.begin(), members.end());
    std::sort(all.begin(), all.end(), [](const Member& a, const Member& b) {
        return a.note != b.note ? a.note < b.note : a.row < b.row;
    });
    for (const Member& m : all) {
        if (m.note < notes.size() && by_note_[m.note])
            rows.push_back(item_of(notes[m.note], *by_note_[m.note], m));
    }
    std::ranges::stable_sort(rows, [](const DeadlineItem& a, const DeadlineItem& b) {
        if (a.due.has_value() != b.due.has_value()) return a.due.has_value();
        return a.due && *a.due < *b.due;
    });
    return rows;
}

} // namespace tesmora::remember
