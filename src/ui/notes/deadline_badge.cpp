/*
 * Keeps a running total of due deadline items together with each note's share of it. A call to
 * count() either rebuilds everything through count_all(), returns the stored total when the
 * fingerprint is unchanged, or recounts just the notes whose modified time moved. Both counting
 * paths share due_per_note(), so they apply the same rule.
 */
#include "ui/notes/deadline_badge.h"

#include "remember/calendar.h"
#include "remember/deadlines.h"
#include "store/store.h"

namespace tesmora::ui::notes {

namespace {

constexpr int64_t RECOUNT_EVERY_MS = 5 * 60 * 1000;

// Changes whenever a note of the list is saved in place (its modified time moves).
uint64_t fingerprint(const std::vector<store::Note>& notes)
{
    // Order and length both count, and overflow simply wraps: modified times 5 and 7 give (2 * 31
    // + 5) * 31 + 7 = 2084.
    uint64_t sum = notes.size();
    for (const auto& note : notes)
        sum = sum * 31 + static_cast<uint64_t>(note.modified);
    return sum;
}

std::unordered_map<std::string, std::size_t> due_per_note(const std::vector<remember::DeadlineItem>& items,
                                                          remember::Date today)
{
    std::unordered_map<std::string, std::size_t> out;
    for (const auto& item : items) {
        // Each item is judged alone, so the badge's own rule decides and its result can be
        // credited to one note.
        if (remember::due_tab_badge_count({item}, today) == 1) ++out[item.note_id];
    }
    return out;
}

} // namespace

void DeadlineBadge::count_all(const store::Store& store, const std::vector<store::Note>& notes)
{
    const remember::Date today = remember::local_today();
    const auto due = due_per_note(remember::collect_deadlines(store, notes, today), today);
    per_note_.clear();
    total_ = 0;
    for (const auto& note : notes) {
        const auto found = due.find(note.id);
        const std::size_t n = found == due.end() ? 0 : found->second;
        per_note_[note.id] = {note.modified, n};
        total_ += n;
    }
    day_ = today;
    counted_at_ = store::now_millis();
}

std::size_t DeadlineBadge::count(const store::Store& store, const std::vector<store::Note>& notes,
                                 uint64_t lists_generation)
{
    const uint64_t print = fingerprint(notes);
    const int64_t now = store::now_millis();
    // An empty generation_ differs from any number, so the first call counts everything; a clock
    // set back does too.
    if (generation_ != lists_generation || now - counted_at_ > RECOUNT_EVERY_MS || now < counted_at_ ||
        remember::local_today() != day_) {
        count_all(store, notes);
        generation_ = lists_generation;
        fingerprint_ = print;
        return total_;
    }
    if (print == fingerprint_) return total_;
    const remember::Date today = day_;
    for (const auto& note : notes) {
        Counted& counted = per_note_[note.id];
        if (counted.modified == note.modified) continue;
        const std::vector<store::Note> one{note};
        const auto due = due_per_note(remember::collect_deadlines(store, one, today), today);
        const std::size_t n = due.empty() ? 0 : due.begin()->second;
        // The old share is still inside total_, so subtracting it first cannot go below zero: 7 -
        // 2 + 3 = 8.
        total_ = total_ - counted.count + n;
        counted = {note.modified, n};
    }
    fingerprint_ = print;
    return total_;
}

} // namespace tesmora::ui::notes
