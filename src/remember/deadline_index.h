#pragma once
// The deadline list of the listed notes, kept from frame to frame. It is what collect_deadlines
// gives, grouped as group_deadlines groups it, and the tab's badge as due_tab_badge_count counts
// it, without working all of it out again on every frame:
// - each note's rows (its task lines with the dates their words name, its points) are worked out
//   when the note changed or the day turned, and kept;
// - the rows are sorted into their groups again only when a note, a mark or the time moved: the
//   clock alone changes the groups at known moments (a due time passing, a snooze ending,
//   midnight), and before the next of them a frame finds nothing to do;
// - only the rows a group shows are sorted and made into rows of the tab.

#include "remember/analysis_schedule.h"
#include "remember/calendar.h"
#include "remember/deadline_groups.h"
#include "remember/deadlines.h"
#include "remember/due_dates.h"
#include "remember/point_marks.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tesmora::store {
struct Note;
}

namespace tesmora::remember {

class DeadlineIndex
{
public:
    // Brings the list up to date for the notes (in list order) and their points at the moment
    // `now` (local) / `now_ms` (since the epoch). `changed` names the notes that changed since the
    // last call (none: every note may have); `marks` is given when the marks may have changed.
    // Answers whether what the list shows may have changed since the last call. Once `stop` (when
    // given) is set, the work is left half done: the index is then only fit to be dropped.
    bool refresh(const std::vector<store::Note>& notes, const PointsByNote& points,
                 const std::optional<std::vector<std::string>>& changed, const PointMarks* marks,
                 LocalTime now, int64_t now_ms, const std::atomic<bool>* stop = nullptr);

    // Counts the arrangements made: it moves whenever what the list shows may have changed.
    uint64_t arrangement() const { return arrangement_; }
    // The rows not done that fall due today or earlier, as of the last refresh.
    std::size_t badge() const { return badge_; }
    // The groups of the deadlines tab as of the last refresh, for the same notes, in the language.
    const std::vector<DeadlineGroup>& groups(const std::vector<store::Note>& notes, bool english);
    // Every row, as collect_deadlines gives them, as of the last refresh.
    std::vector<DeadlineItem> items(const std::vector<store::Note>& notes) const;

private:
    struct TaskRow
    {
        uint32_t line = 0;
        bool done = false;
        std::string due; // empty: no date found
        std::optional<DueDate> parsed;
    };
    struct PointRow
    {
        std::string key;
        std::string genre;
        std::string text;
        std::string due; // the point's echeance, empty for none
        std::optional<DueDate> parsed;
    };
    struct Entry
    {
        int64_t modified = 0;
        std::size_t body_size = 0;
        std::vector<TaskRow> tasks;
        std::vector<PointRow> points;
        // Filled when the note first has a row shown: its display title and its task texts.
        std::optional<std::string> title;
        std::vector<std::string> task_texts;
        // The note's id (the key of the entry) and its place in the last arrangement.
        const std::string* id = nullptr;
        uint32_t position = 0;
    };
    // One row of the list: the note's place, and the row among its tasks, then its points.
    struct Member
    {
        uint32_t note = 0;
        uint32_t row = 0; // tasks first, then points
        const std::string* due = nullptr;
        bool done = false;
        bool badge = false; // counted by the tab's badge
    };
    using Buckets = std::array<std::vector<Member>, all_deadline_buckets.size()>;

    static bool same_points(const std::vector<store::Point>& points, const std::vector<PointRow>& rows);
    Entry& entry_of(const store::Note& note, const PointsByNote& points);
    void arrange(const std::vector<store::Note>& notes, const PointsByNote& points,
                 const std::atomic<bool>* stop);
    // The rows of one note, at its place in the list, into their groups.
    void add_rows(uint32_t note, Entry& entry, Buckets& into);
    // The last arrangement brought to the notes after the changed ones (whose places in it were
    // `gone`) moved: false when the list is not the last one with those notes moved, and then
    // nothing may be taken from what it leaves.
    bool rearrange(const std::vector<store::Note>& notes, const PointsByNote& points,
                   const std::vector<std::string>& changed, std::vector<uint32_t> gone);
    DeadlineItem item_of(const store::Note& note, Entry& entry, const Member& member) const;
    std::optional<DueDate> parsed_of(const Entry& entry, const Member& member) const;

    std::unordered_map<std::string, Entry> entries_;
    // Set while the caller cannot say which notes changed: the points are then compared.
    bool points_unsure_ = false;
    PointMarks marks_;
    Date day_{};
    bool has_day_ = false;
    LocalTime now_{};
    int64_t now_ms_ = 0;
    // The arrangement of the last refresh, good until either moment.
    bool arranged_ = false;
    uint64_t arrangement_ = 0;
    LocalTime valid_until_{};
    int64_t valid_until_ms_ = 0;
    Buckets members_;
    std::size_t badge_ = 0;
    std::vector<Entry*> by_note_; // the entry of each note of the last arrangement
    // The groups made from the arrangement, and the language they were made in.
    std::optional<bool> grouped_english_;
    std::vector<DeadlineGroup> groups_;
};

} // namespace tesmora::remember
