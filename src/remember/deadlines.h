#pragma once
// The deadline list: every task line of the given notes with the date its text names, then each
// note's remembered points with their marks, sorted by due text. Rebuilt from the store on every
// call; nothing is cached.

#include "remember/calendar.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::records {
struct Note;
} // namespace tesmora::records

namespace tesmora::remember {

struct DeadlineOrigin
{
    // A task line of the note's body, by its 0-based line number.
    struct TaskLine
    {
        std::size_t line = 0;
        bool operator==(const TaskLine&) const = default;
    };
    // A remembered point, by its mark key.
    struct AiPoint
    {
        std::string key;
        std::string genre;
        bool operator==(const AiPoint&) const = default;
    };

    std::variant<TaskLine, AiPoint> form;

    bool operator==(const DeadlineOrigin&) const = default;
};

struct DeadlineItem
{
    std::string note_id;
    std::string note_title; // the display title, confirmed passwords masked
    std::string text;
    std::optional<std::string> due;
    DeadlineOrigin origin;
    bool done = false;

    bool operator==(const DeadlineItem&) const = default;
};

// `notes` in the caller's order (the list's: pinned first, then newest); `today` is the local date
// the task lines' words are read against; `now_ms` decides which snoozes still run. A store that
// cannot be read gives rows without marks, or a note without points; it never fails.
std::vector<DeadlineItem> collect_deadlines(const store::Store& store,
                                            const std::vector<records::Note>& notes, Date today,
                                            int64_t now_ms);
std::vector<DeadlineItem> collect_deadlines(const store::Store& store,
                                            const std::vector<records::Note>& notes, Date today);

// The number on the deadlines tab: rows not done whose due date is today or earlier.
std::size_t due_tab_badge_count(const std::vector<DeadlineItem>& items, Date today);

} // namespace tesmora::remember
