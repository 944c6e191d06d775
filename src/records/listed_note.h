#pragma once
// A note as the window's lists keep it: everything its screens show and count of it, without its
// body. A hundred thousand bodies would hold more memory than the database they come from; the
// body is read from the store when a screen shows it (the editor, a row's preview), and the lists
// keep what they need of it: the hashtags, the counts and the task lines.

#include "records/records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::records {

// The hashtags of a note (lower-case, without "#"): those of its body, sorted, then those found
// only in its title. Kept as one text: most notes hold a few short tags.
class ListedTags
{
public:
    ListedTags() = default;
    ListedTags(std::string_view title, std::string_view body);

    // The hashtags of the body alone, sorted.
    std::vector<std::string> body() const;
    // The hashtags of the title and the body, sorted: note_hashtags of "{title}\n{body}".
    std::vector<std::string> all() const;
    bool contains(std::string_view tag) const;
    bool empty() const { return packed_.empty(); }
    // Calls f(std::string_view) with each hashtag of all(), in no particular order.
    template <typename F> void for_each(F&& f) const
    {
        std::size_t at = 0;
        while (at < packed_.size()) {
            std::size_t end = at;
            while (end < packed_.size() && packed_[end] != ' ' && packed_[end] != '\t')
                ++end;
            if (end > at) f(std::string_view(packed_).substr(at, end - at));
            at = end + 1;
        }
    }

    bool operator==(const ListedTags&) const = default;

private:
    // The body's tags joined by ' ', then '\t' and the title's own, joined by ' '.
    std::string packed_;
};

// One task line of a note as ListedTasks keeps it.
struct ListedTask
{
    uint32_t line = 0;    // its line number in the body
    uint32_t text_at = 0; // where its text stands in the ListedTasks' packed text
    uint32_t text_size = 0;
    bool done = false;
    std::string_view text; // a view into the ListedTasks it was read from
};

// The task lines of a note: each one's line number, state and text (what follows the checkbox,
// trimmed), in body order. Kept as one text of records one after the other.
class ListedTasks
{
public:
    ListedTasks() = default;
    explicit ListedTasks(std::string_view body);

    std::size_t size() const { return count(0); }
    bool empty() const { return packed_.empty(); }
    std::size_t done() const { return count(4); }
    // The text of a task line, by where ListedTask::text_at says it stands; empty when it stands
    // beyond them.
    std::string_view text_at(uint32_t at, uint32_t size) const;
    // Calls f(const ListedTask&) for each task line, in body order.
    template <typename F> void for_each(F&& f) const
    {
        std::size_t at = packed_.empty() ? 0 : counts_size;
        while (at + header_size <= packed_.size()) {
            ListedTask task = read(at);
            at = task.text_at + task.text_size;
            f(task);
        }
    }
    std::vector<ListedTask> lines() const;

    bool operator==(const ListedTasks&) const = default;

private:
    // The lines and those done (4 bytes each), then each line: its number (4 bytes), the text's
    // size with the done flag in the top bit (4 bytes), then the text. Empty without task lines.
    static constexpr std::size_t counts_size = 8;
    static constexpr std::size_t header_size = 8;
    ListedTask read(std::size_t at) const;
    std::size_t count(std::size_t at) const;

    std::string packed_;
};

struct ListedNote
{
    std::string id;
    // The title as the lists show it: the note's own, trimmed, or taken from the first line of its
    // body when it has none; confirmed passwords masked.
    std::string title;
    std::string folder;
    int64_t modified = 0;
    // The row of the note in the store, which orders notes of the same modified time (the newer
    // row first).
    int64_t rowid = 0;
    ListedTags tags;
    // The task lines as the lists show them: confirmed passwords masked in their texts.
    ListedTasks tasks;
    // Words of the title and the body, and of the body alone.
    uint32_t words = 0;
    uint32_t body_words = 0;
    // The body's size in bytes: with the modified time, what tells one text of a note from another.
    uint32_t body_size = 0;
    // The lines a timeline card previews (at most its three).
    uint8_t preview_lines = 0;
    bool pinned = false;
    // Its title is its own (not taken from the body).
    bool titled = false;
    // Its marks confirm passwords: what the lists keep of it has them masked already, and what a
    // screen reads of it from elsewhere (its remembered points) is masked as it is shown.
    bool confirmed = false;

    bool operator==(const ListedNote&) const = default;
};

} // namespace tesmora::records
