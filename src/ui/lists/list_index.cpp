/*
 * Keeps running totals over the live notes and a numbered journal of changes. The two are
 * separate: counting a note in or out records nothing, so whoever changes a note also calls
 * record(), while clear() and take() mark everything as changed themselves. A reader keeps the
 * generation it last saw and hands it to changed_since(), which names the notes changed after it
 * or tells it to start over.
 */
#include "ui/lists/list_index.h"

#include "store/store.h"

#include <algorithm>
#include <unordered_set>

namespace tesmora::ui::lists {

namespace {

// Beyond this many recorded changes the oldest are dropped: a cache that old counts everything as
// changed, which costs it no more than a whole reload costs the view.
constexpr std::size_t journal_capacity = 8192;

} // namespace

// The generation is not set back to 0: it goes on rising, so a reader with an older number learns
// that its data is out of date.
void ListIndex::clear()
{
    words_ = tasks_ = done_ = 0;
    tag_counts_.clear();
    folder_counts_.clear();
    record_all();
}

void ListIndex::take(ListIndex&& other)
{
    words_ = other.words_;
    tasks_ = other.tasks_;
    done_ = other.done_;
    tag_counts_ = std::move(other.tag_counts_);
    folder_counts_ = std::move(other.folder_counts_);
    other.clear();
    record_all();
}

// Only the counts are added; the journals of both stay as they are.
void ListIndex::join(const ListIndex& part)
{
    words_ += part.words_;
    tasks_ += part.tasks_;
    done_ += part.done_;
    for (const auto& [tag, n] : part.tag_counts_)
        tag_counts_[tag] += n;
    for (const auto& [path, n] : part.folder_counts_)
        folder_counts_[path] += n;
}

// A note must be counted out with the same words, tasks, tags and folder it was counted in with:
// the totals are unsigned and would wrap below zero. An edit is therefore the old record out and
// the new one in.
void ListIndex::count(const records::ListedNote& note, int sign)
{
    const auto apply = [sign](uint64_t& total, uint64_t n) { total = sign > 0 ? total + n : total - n; };
    apply(words_, note.words);
    apply(tasks_, note.tasks.size());
    apply(done_, note.tasks.done());
    note.tags.for_each([&](std::string_view tag) {
        if (sign > 0) {
            ++tag_counts_[std::string(tag)];
        } else if (auto it = tag_counts_.find(std::string(tag));
                   it != tag_counts_.end() && --it->second == 0) {
            tag_counts_.erase(it);
        }
    });
    // Every ancestor path counts the note, down to the folder itself; no folder is the empty path.
    std::size_t from = 0;
    // "a/b/c" counts under "a", "a/b" and "a/b/c"; an empty folder runs the loop once, for the
    // empty path.
    while (true) {
        const auto slash = note.folder.find('/', from);
        const std::string path = note.folder.substr(0, slash);
        if (sign > 0) {
            ++folder_counts_[path];
        } else if (auto it = folder_counts_.find(path); it != folder_counts_.end() && --it->second == 0) {
            folder_counts_.erase(it);
        }
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
}

void ListIndex::add_live(const records::ListedNote& note)
{
    count(note, +1);
}

void ListIndex::remove_live(const records::ListedNote& note)
{
    count(note, -1);
}

bool ListIndex::comes_before(const records::ListedNote& a, const records::ListedNote& b)
{
    if (a.pinned != b.pinned) return a.pinned;
    if (a.modified != b.modified) return a.modified > b.modified;
    // The row number settles equal times, so that notes do not swap places between two sorts.
    return a.rowid > b.rowid;
}

bool ListIndex::trashed_before(const records::ListedNote& a, const records::ListedNote& b)
{
    if (a.modified != b.modified) return a.modified > b.modified;
    return a.rowid > b.rowid;
}

std::vector<records::TagCount> ListIndex::tag_counts() const
{
    std::vector<records::TagCount> out;
    out.reserve(tag_counts_.size());
    for (const auto& [tag, n] : tag_counts_)
        out.push_back(records::TagCount{tag, n});
    // The hash map has no order of its own; the folders need no such step, as their map is sorted
    // by path.
    store::sort_tag_counts(out);
    return out;
}

std::vector<FolderCount> ListIndex::folder_counts() const
{
    std::vector<FolderCount> out;
    out.reserve(folder_counts_.size());
    for (const auto& [path, n] : folder_counts_)
        out.push_back(FolderCount{path, n});
    return out;
}

void ListIndex::record(const std::string& id)
{
    ++generation_;
    if (journal_.size() == journal_capacity) {
        // Half goes at once, so the costly erase from the front is rare. When the 8193rd change
        // comes after generations 1 to 8192, the first 4096 are dropped and the floor becomes
        // 4096: a reader at 4096 still gets its list, one at 4095 does not.
        const std::size_t dropped = journal_capacity / 2;
        journal_floor_ = journal_[dropped - 1].first;
        journal_.erase(journal_.begin(), journal_.begin() + static_cast<std::ptrdiff_t>(dropped));
    }
    journal_.emplace_back(generation_, id);
}

void ListIndex::record_all()
{
    ++generation_;
    journal_.clear();
    // A reader at this very generation gets an empty list, an older one gets nullopt.
    journal_floor_ = generation_;
}

std::optional<std::vector<std::string>> ListIndex::changed_since(uint64_t generation) const
{
    if (generation < journal_floor_) return std::nullopt;
    std::vector<std::string> ids;
    // The views point into journal_, which does not change here; views into ids would break when
    // it grows and moves its strings.
    std::unordered_set<std::string_view> seen;
    // Generations rise along the journal, so a binary search finds the first later entry. A note
    // changed several times is named once, at its first change after the given generation.
    for (auto it = std::upper_bound(journal_.begin(), journal_.end(), generation,
                                    [](uint64_t g, const auto&entry) { return g < entry.first; });
         it != journal_.end(); ++it) {
        if (seen.insert(it->second).second) ids.push_back(it->second);
    }
    return ids;
}

} // namespace tesmora::ui::lists
