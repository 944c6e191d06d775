#include "remember/deadline_index.h"

#include "analysis/tasks.h"
#include "records/records.h"
#include "remember/date_finder.h"
#include "secrets/redact.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <unordered_set>

namespace tesmora::remember {

namespace {

// Entries of notes no longer listed are dropped once there are this many more than notes.
constexpr std::size_t spare_entries = 1024;

// Up to this many changed notes, the rows of the others are kept in their groups and only moved
// to their notes' new places; more are arranged again from the start.
constexpr std::size_t rearranged_at_most = 256;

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
    entry.id = &at->first;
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
                            LocalTime now, int64_t now_ms, const std::atomic<bool>* stop)
{
    // Whether the rows kept can move between groups: only then is everything arranged again.
    bool everything = !arranged_ || now >= valid_until_ || now_ms >= valid_until_ms_;
    bool stale = everything;
    const Date today = date_of(now);
    if (!has_day_ || today != day_) {
        // The task lines' words ("demain", "vendredi") name other dates from another day.
        entries_.clear();
        day_ = today;
        has_day_ = true;
        stale = everything = true;
    }
    points_unsure_ = !changed;
    if (!changed) {
        // Any note may have been rewritten in place (same modified time, same length): none of
        // the kept rows can be trusted.
        entries_.clear();
        stale = true;
        everything = true;
    }
    // The places of the changed notes in the last arrangement.
    std::vector<uint32_t> gone;
    if (changed && !changed->empty()) {
        for (const auto& id : *changed) {
            auto it = entries_.find(id);
            if (it == entries_.end()) continue;
            const uint32_t at = it->second.position;
            if (at < by_note_.size() && by_note_[at] == &it->second) gone.push_back(at);
            entries_.erase(it);
        }
        stale = true;
        everything = everything || changed->size() > rearranged_at_most;
    }
    if (marks && *marks != marks_) {
        marks_ = *marks;
        stale = everything = true;
    }
    if (!stale) return false;
    now_ = now;
    now_ms_ = now_ms;
    if (everything || !rearrange(notes, points, *changed, std::move(gone))) arrange(notes, points, stop);
    points_unsure_ = false;
    return true;
}

void DeadlineIndex::add_rows(uint32_t note, Entry& entry, Buckets& into)
{
    entry.position = note;
    auto add = [&](uint32_t row, bool done, const std::string& due, const std::optional<DueDate>& parsed) {
        const DeadlineBucket bucket = deadline_bucket(done, parsed, day_, now_);
        bool badge = false;
        if (!done && parsed) {
            badge = days_between(parsed->date(), day_) >= 0;
            if (badge) ++badge_;
            // The row turns overdue once its moment has passed.
            const LocalTime moment = parsed->moment();
            if (moment >= now_) valid_until_ = std::min(valid_until_, moment + std::chrono::microseconds(1));
        }
        into[static_cast<std::size_t>(bucket)].push_back(
            Member{note, row, due.empty() ? nullptr : &due, done, badge});
    };
    for (std::size_t r = 0; r < entry.tasks.size(); ++r) {
        const TaskRow& task = entry.tasks[r];
        add(static_cast<uint32_t>(r), task.done, task.due, task.parsed);
    }
    for (std::size_t k = 0; k < entry.points.size(); ++k) {
        const PointRow& point = entry.points[k];
        const auto mark = marks_.find(point.key);
        const std::string_view state = mark == marks_.end() ? std::string_view() : mark->second;
        if (const auto until = snoozed_until(state); until && *until > now_ms_) {
            valid_until_ms_ = std::min(valid_until_ms_, *until);
            continue;
        }
        add(static_cast<uint32_t>(entry.tasks.size() + k), state == mark_done, point.due, point.parsed);
    }
}

bool DeadlineIndex::rearrange(const std::vector<store::Note>& notes, const PointsByNote& points,
                              const std::vector<std::string>& changed, std::vector<uint32_t> gone)
{
    // The notes that did not change keep their order: walking the last arrangement's notes and the
    // new list side by side gives each its new place, and names the changed notes' places.
    std::sort(gone.begin(), gone.end());
    const std::unordered_set<std::string_view> changed_ids(changed.begin(), changed.end());
    const std::size_t old_size = by_note_.size();
    constexpr uint32_t none = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> new_of_old(old_size, none);
    std::vector<Entry*> by_note(notes.size(), nullptr);
    std::vector<uint32_t> came;
    std::size_t old = 0, skipped = 0;
    const auto skip_gone = [&] {
        while (old < old_size && skipped < gone.size() && gone[skipped] == old) {
            ++old;
            ++skipped;
        }
    };
    for (std::size_t at = 0; at < notes.size(); ++at) {
        skip_gone();
        if (old < old_size && by_note_[old] && by_note_[old]->id && notes[at].id == *by_note_[old]->id) {
            new_of_old[old] = static_cast<uint32_t>(at);
            by_note[at] = by_note_[old];
            ++old;
            continue;
        }
        if (!changed_ids.contains(notes[at].id)) return false;
        came.push_back(static_cast<uint32_t>(at));
    }
    skip_gone();
    if (old != old_size) return false;

    for (auto& members : members_) {
        std::erase_if(members, [&](const Member& m) { return new_of_old[m.note] == none; });
        for (Member& m : members)
            m.note = new_of_old[m.note];
    }
    for (std::size_t at = 0; at < notes.size(); ++at) {
        if (by_note[at]) by_note[at]->position = static_cast<uint32_t>(at);
    }
    Buckets added;
    for (uint32_t at : came) {
        Entry& entry = entry_of(notes[at], points);
        by_note[at] = &entry;
        add_rows(at, entry, added);
    }
    const auto before = [](const Member& a, const Member& b) {
        return a.note != b.note ? a.note < b.note : a.row < b.row;
    };
    badge_ = 0;
    for (std::size_t b = 0; b < members_.size(); ++b) {
        if (!added[b].empty()) {
            std::vector<Member> merged;
            merged.reserve(members_[b].size() + added[b].size());
            std::merge(members_[b].begin(), members_[b].end(), added[b].begin(), added[b].end(),
                       std::back_inserter(merged), before);
            members_[b] = std::move(merged);
        }
        for (const Member& m : members_[b])
            badge_ += m.badge ? 1 : 0;
    }
    by_note_ = std::move(by_note);
    grouped_english_.reset();
    arranged_ = true;
    ++arrangement_;
    return true;
}

void DeadlineIndex::arrange(const std::vector<store::Note>& notes, const PointsByNote& points,
                            const std::atomic<bool>* stop)
{
    for (auto& members : members_)
        members.clear();
    by_note_.assign(notes.size(), nullptr);
    badge_ = 0;
    grouped_english_.reset();
    // Until midnight at most: the day's words and labels change then.
    valid_until_ = local_time_of(add_days(day_, 1), 0, 0);
    valid_until_ms_ = std::numeric_limits<int64_t>::max();

    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (stop && i % 1024 == 0 && stop->load(std::memory_order_relaxed)) {
            arranged_ = false;
            return;
        }
        Entry& entry = entry_of(notes[i], points);
        by_note_[i] = &entry;
        add_rows(static_cast<uint32_t>(i), entry, members_);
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
