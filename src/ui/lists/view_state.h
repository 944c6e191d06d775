#pragma once
// The small values that describe what the root view shows.

#include <QRectF>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tesmora::ui::lists {

// The current screen, in this order.
enum class View { Timeline, Notes, Tasks, Photos, Trash, Settings };

// The name of a screen in trace lines ("Timeline", "Notes", ...).
std::string_view view_name(View view);

// What the notes list shows: every live note, the notes carrying one hashtag (tag without "#"), or
// the notes of one folder and its sub-folders (path with "/" separators).
struct ListFilter
{
    struct None
    {
        bool operator==(const None&) const = default;
    };
    struct Hashtag
    {
        std::string tag;
        bool operator==(const Hashtag&) const = default;
    };
    struct Folder
    {
        std::string path;
        bool operator==(const Folder&) const = default;
    };
    std::variant<None, Hashtag, Folder> value;

    bool is_none() const { return std::holds_alternative<None>(value); }
    const std::string* hashtag() const;
    const std::string* folder() const;
    bool operator==(const ListFilter&) const = default;
};

enum class TasksFilter { ToDo, Done, All };

// A folder path and the number of live notes in it or below it.
struct FolderCount
{
    std::string path;
    std::size_t count = 0;
    bool operator==(const FolderCount&) const = default;
};

// One note-list row as painted in the last frame: its bounds in window coordinates and whether it is
// the open note's row.
struct RowBounds
{
    QRectF bounds;
    bool selected = false;
};

// The scroll state of a virtual list: its row count and where it is scrolled to.
struct VirtualListState
{
    std::size_t item_count = 0;
    double scroll_top = 0; // px from the top of the first row
    double overdraw = 600; // px drawn beyond the visible area
};

// One row of the timeline: a month heading, or a note card with the day label when the day changed.
struct TimelineRow
{
    struct Month
    {
        int32_t year = 0;
        uint32_t month = 1; // 1 to 12
        bool operator==(const Month&) const = default;
    };
    struct NoteRow
    {
        std::string note_id;
        std::optional<int32_t> day; // local calendar date as days since 1970-01-01
        bool operator==(const NoteRow&) const = default;
    };
    std::variant<Month, NoteRow> value;
    bool operator==(const TimelineRow&) const = default;
};

} // namespace tesmora::ui::lists
