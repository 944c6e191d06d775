#pragma once
// The deadline list of the listed notes, kept from frame to frame. It is what collect_deadlines
// gives, grouped as group_deadlines groups it, and the tab's badge as due_tab_badge_count counts
// it, without working all of it out again when one note changed:
// - each note's rows (its task lines with the dates their words name, its points) are worked out
//   when the note changed or the day turned, and kept; nothing is kept of the notes without rows,
//   most of a long list;
// - every group keeps its rows in its order (by due text, then in list order), so that a changed
//   note's rows are taken out of their groups and put back in theirs, and the badge's count is
//   moved by those rows alone; the others stay where they are;
// - the list order is kept as a rank per note with rows: a note that moved takes a rank between
//   those of the nearest notes with rows around its new place, so the other notes keep theirs;
// - the clock moves rows between groups at known moments (a due time passing, a snooze ending):
//   the rows waiting for a moment are kept by that moment, and only those move when it comes; at
//   midnight the day's words name other dates, and everything is worked out again;
// - only the groups whose rows moved are made again into the rows the tab shows.

#include "remember/analysis_schedule.h"
#include "remember/calendar.h"
#include "remember/date_finder.h"
#include "remember/deadline_groups.h"
#include "remember/deadlines.h"
#include "remember/due_dates.h"
#include "remember/due_key.h"
#include "remember/point_marks.h"
#include "remember/sorted_chunks.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace tesmora::records {
struct ListedNote;
} // namespace tesmora::records

namespace tesmora::remember {

class Workers;

class DeadlineIndex
{
public:
    // A whole arrangement of a long list is shared out among `workers`, which outlive the index.
    explicit DeadlineIndex(Workers& workers);
    // The groups point into the entries: an index is moved whole, never copied.
    DeadlineIndex(const DeadlineIndex&) = delete;
    DeadlineIndex& operator=(const DeadlineIndex&) = delete;

    // Brings the list up to date for the notes (in list order) and their points at the moment
    // `now` (local) / `now_ms` (since the epoch). `changed` names the notes that changed since the
    // last call (none: every note may have); `marks` is given when the marks may have changed.
    // Answers whether what the list shows may have changed since the last call. Once `stop` (when
    // given) is set, the work is left half done: the index is then only fit to be dropped.
    bool refresh(const std::vector<records::ListedNote>& notes, const PointsByNote& points,
                 const std::optional<std::vector<std::string>>& changed, const PointMarks* marks,
                 LocalTime now, int64_t now_ms, const std::atomic<bool>* stop = nullptr);

    // How a point's text is shown in the rows of a note (its confirmed passwords masked, say); a
    // point keeps the mark of its own text. Without it, the text as the point holds it. Asked when
    // a note's rows are worked out.
    using PointText = std::function<std::string(const records::ListedNote& note, const std::string& text)>;
    void show_point_texts_as(PointText shown) { point_text_ = std::move(shown); }

    // Counts the arrangements made: it moves whenever what the list shows may have changed.
    uint64_t arrangement() const { return arrangement_; }
    // The rows not done that fall due today or earlier, as of the last refresh.
    std::size_t badge() const { return badge_; }
    // The groups of the deadlines tab as of the last refresh, in the language. The rows' texts and
    // titles are read from the notes given to the last refresh, which must not have changed since.
    const std::vector<DeadlineGroup>& groups(bool english);
    // Every row, as collect_deadlines gives them for the same notes, as of the last refresh.
    std::vector<DeadlineItem> items(const std::vector<records::ListedNote>& notes) const;
    // How many of the listed notes the index keeps rows for: those with task lines or points.
    std::size_t kept_notes() const { return entries_.size(); }

private:
    // Where one row of a note stands in the arrangement.
    struct RowState
    {
        int8_t bucket = -1; // its group, or -1 while it is not shown (a snooze runs)
        bool badge = false; // counted by the tab's badge
        bool waits = false; // kept among the moments to come
    };
    static_assert(sizeof(RowState) == 3);
    // A task line's text is not kept: it is where the line's text stands in the listed note's task
    // lines, read again from them when the row is shown. Nor is its due text: it is written from
    // the date found. Most rows are task lines: the members are ordered so that none is padded.
    struct TaskRow
    {
        uint32_t line = 0;
        uint32_t text_at = 0; // as records::ListedTask gives it
        uint32_t text_size = 0;
        FoundDue due;
        RowState state;
        bool dated = false; // false: no date found, `due` means nothing
        bool done = false;
    };
    static_assert(sizeof(TaskRow) == 28);
    struct PointRow
    {
        RowState state;
        int64_t snoozed_until = 0; // the end of the snooze hiding it, while its state's bucket is -1
        std::string key;
        std::string genre;
        std::string text;
        std::string due; // the point's echeance as the assistant wrote it, empty for none
        std::optional<DueDate> parsed;
        DueKey due_key;
    };
    // A note's place in the list order: pinned first, then the newer, then `minor` among notes of
    // the same pinning and time. Without a list sorted that way, `major` is the same for every note
    // and `minor` alone follows the list.
    struct Rank
    {
        std::pair<int, int64_t> major{};
        uint64_t minor = 0;
        auto operator<=>(const Rank&) const = default;
    };
    // Every listed note with rows has one: the flags after the larger members, so that none is
    // padded.
    struct Entry
    {
        int64_t modified = 0;
        uint32_t body_size = 0;
        std::vector<TaskRow> tasks;
        std::vector<PointRow> points;
        const std::string* id = nullptr;
        uint64_t serial = 0; // tells these rows from those of an entry made before at this address
        Rank rank;
        uint32_t position = 0; // its place in the list when it was last placed or looked for
        bool pinned = false;
        bool listed = false;
    };
    // One row of a group: the note's entry and the row among its tasks, then its points.
    struct Member
    {
        Entry* entry = nullptr;
        uint32_t row = 0;
    };
    struct InListOrder
    {
        bool operator()(const Member& a, const Member& b) const;
    };
    struct InDueOrder
    {
        bool operator()(const Member& a, const Member& b) const;
    };
    struct InRankOrder
    {
        bool operator()(const Entry* a, const Entry* b) const;
    };
    // The rows with a due text by that text, then the others, each kind in list order.
    struct Bucket
    {
        SortedChunks<Member, InDueOrder> dated;
        SortedChunks<Member, InListOrder> undated;
    };

    // The rows of an entry are its tasks, then its points.
    static uint32_t rows_of(const Entry& entry);
    static RowState& state_of(Entry& entry, uint32_t row);
    static const RowState& state_of(const Entry& entry, uint32_t row);
    // The row taken out of the arrangement: no group, no badge, no moment, no snooze.
    static void reset_state(Entry& entry, uint32_t row);
    static bool dated_of(const Entry& entry, uint32_t row);
    static std::string due_text_of(const Entry& entry, uint32_t row);
    static DueKey due_key_of(const Entry& entry, uint32_t row);
    // How two rows' due texts compare (negative, zero, positive), mostly without writing them.
    static int compare_dues(const Entry& a, uint32_t a_row, const Entry& b, uint32_t b_row);
    static std::optional<DueDate> parsed_of(const Entry& entry, uint32_t row);
    static bool done_of(const Entry& entry, uint32_t row);
    static Rank major_rank(const records::ListedNote& note);
    // Whether the note has task lines or points: only those have an entry.
    static bool has_rows(const records::ListedNote& note, const PointsByNote& points);

    // Whether an entry (just made, when `made`) does not hold the rows of this text of the note.
    static bool stale(const Entry& entry, const records::ListedNote& note, bool made);
    Entry& entry_of(const records::ListedNote& note, const PointsByNote& points);
    // A new serial and the note's time, pinning and length: the entry stands for this text now.
    void renew(Entry& entry, const records::ListedNote& note, uint64_t serial);
    // The note's rows as of the day; touches only the entry (several threads make rows at once).
    void make_rows(Entry& entry, const records::ListedNote& note, const PointsByNote& points) const;
    // The changed notes taken out of the arrangement and put back at their new places; false when
    // the list is not the last one with those notes moved, and then nothing may be taken from
    // what it leaves.
    bool rearrange(const std::vector<records::ListedNote>& notes, const PointsByNote& points,
                   const std::vector<std::string>& changed, const PointMarks* marks);
    // Where the changed note stands now, looked for where notes land and where it stood (when it
    // had an entry).
    std::optional<std::size_t> find_moved(const std::vector<records::ListedNote>& notes,
                                          const std::string& id, const Entry* was) const;
    // A rank between those of the nearest notes with rows around the note's place in the list;
    // none when there is no room left.
    std::optional<Rank> rank_between(const Entry* before, const Entry* after,
                                     const records::ListedNote& note) const;
    // While everything is arranged: the rows gathered by one thread, to be sorted once and taken
    // by the groups and moments whole.
    struct Gathered
    {
        std::array<std::vector<Member>, all_deadline_buckets.size()> dated, undated;
        std::vector<std::tuple<LocalTime, Entry*, uint32_t>> moments;
        std::vector<std::tuple<int64_t, Entry*, uint32_t>> snoozes;
        std::size_t badge = 0;
    };
    // A whole arrangement, phase by phase (deadline_arrangement.cpp): everything that was arranged
    // emptied; every listed note with rows given its entry, and the rows of the new or stale ones
    // made; the entries ranked in the list's order; each run of the list's rows gathered and sorted;
    // the groups filled from the runs; and what later refreshes start from kept.
    struct Arrangement;
    void arrange(const std::vector<records::ListedNote>& notes, const PointsByNote& points,
                 const std::atomic<bool>* stop);
    void clear_arrangement(const std::vector<records::ListedNote>& notes);
    void make_entries(Arrangement& a);
    void make_new_rows(Arrangement& a);
    void rank_entries(Arrangement& a);
    void gather_rows(Arrangement& a);
    void fill_groups(Arrangement& a);
    void keep_arrangement(Arrangement& a);
    static uint64_t id_hash(std::string_view id);
    // The rows of one note into their groups (or gathered `into`, touching only the entry) at the
    // moment of the arrangement, and out of them.
    void add_rows(Entry& entry, Gathered* into = nullptr);
    void remove_rows(Entry& entry);
    void place(Entry& entry, uint32_t row, Gathered* into = nullptr);
    void unplace(Entry& entry, uint32_t row);
    // The rows whose moment or snooze's end has come by now, moved to where they now belong.
    void pass_time();
    // The entry's note among the notes of the last refresh, looked for from its last position;
    // null when it is not among them.
    const records::ListedNote* note_of(Entry& entry);
    DeadlineItem item_of(const Entry& entry, uint32_t row, const records::ListedNote* note) const;
    // The row of a group as the tab shows it; `before` is what the group showed before, when
    // only the rows that came into it need working out.
    using Shown = std::vector<std::pair<uint64_t, uint32_t>>; // each row's entry serial and row
    DeadlineGroup group_of(DeadlineBucket bucket, bool english, DeadlineGroup* before, Shown* before_shown,
                           Shown& shown);

    std::unordered_map<std::string, Entry> entries_;
    // The entries in the list's order, which their ranks follow: the nearest note with rows after
    // a place is found from the one before it, however many notes without rows stand between.
    SortedChunks<const Entry*, InRankOrder> ranked_;
    // The hashes of the ids of every note of the list (with rows or not), sorted: when notes are
    // named as changed, what tells whether the list is the last one with those notes moved.
    std::vector<uint64_t> listed_ids_;
    // Two notes of the list share an id (or their ids a hash): a refresh naming notes arranges the
    // list whole, as the count above cannot tell it from another.
    bool ids_shared_ = false;
    const std::vector<records::ListedNote>* notes_ = nullptr; // those of the last refresh
    bool ranked_by_time_ = false;
    PointMarks marks_;
    Date day_{};
    bool has_day_ = false;
    LocalTime now_{};
    int64_t now_ms_ = 0;
    bool arranged_ = false;
    uint64_t arrangement_ = 0;
    std::vector<Bucket> buckets_;
    // The rows with a due moment still to come (a row not done turns overdue then, and any row's
    // pill its colour), and the snoozed points by the end of their snooze.
    SortedChunks<std::tuple<LocalTime, Entry*, uint32_t>, std::less<>> moments_;
    SortedChunks<std::tuple<int64_t, Entry*, uint32_t>, std::less<>> snoozes_;
    // The entries of notes listed twice under the same id, out of the map until the next arrangement.
    std::vector<std::unordered_map<std::string, Entry>::node_type> strays_;
    std::size_t badge_ = 0;
    // The groups made from the arrangement, the language they were made in, and the buckets whose
    // rows changed since.
    std::optional<bool> grouped_english_;
    std::array<bool, all_deadline_buckets.size()> regroup_{};
    std::vector<DeadlineGroup> groups_;
    std::vector<Shown> shown_; // the rows of each of groups_
    uint64_t serials_ = 0;
    PointText point_text_;
    Workers* workers_;
};

} // namespace tesmora::remember
