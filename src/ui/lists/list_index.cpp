#include "ui/lists/list_index.h"

#include "analysis/hashtags.h"
#include "analysis/tasks.h"
#include "analysis/words.h"
#include "store/store.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace tesmora::ui::app {

namespace {

// Beyond this many recorded changes the oldest are dropped: a cache that old counts everything as
// changed, which costs it no more than a whole reload costs the view.
constexpr std::size_t journal_capacity = 8192;

} // namespace

void ListIndex::clear()
{
    entries_.clear();
    words_ = tasks_ = done_ = 0;
    tag_counts_.clear();
    folder_counts_.clear();
    record_all();
}

void ListIndex::take(ListIndex&& other)
{
    entries_ = std::move(other.entries_);
    words_ = other.words_;
    tasks_ = other.tasks_;
    done_ = other.done_;
    tag_counts_ = std::move(other.tag_counts_);
    folder_counts_ = std::move(other.folder_counts_);
    other.clear();
    record_all();
}

ListIndex::Entry ListIndex::live_entry(const records::Note& note, int64_t rowid)
{
    Entry entry;
    entry.rowid = rowid;
    entry.live = true;
    entry.folder = note.folder;
    entry.tags = analysis::title_and_body_hashtags(note.title, note.body);
    entry.words = analysis::word_count(note.title) + analysis::word_count(note.body);
    for (const auto& task : analysis::task_lines(note.body)) {
        ++entry.tasks;
        if (task.done) ++entry.done;
    }
    return entry;
}

void ListIndex::count(const Entry& entry, int sign)
{
    if (!entry.live) return;
    const auto apply = [sign](uint64_t& total, uint64_t n) { total = sign > 0 ? total + n : total - n; };
    apply(words_, entry.words);
    apply(tasks_, entry.tasks);
    apply(done_, entry.done);
    for (const auto& tag : entry.tags) {
        if (sign > 0) {
            ++tag_counts_[tag];
        } else if (auto it = tag_counts_.find(tag); it != tag_counts_.end() && --it->second == 0) {
            tag_counts_.erase(it);
        }
    }
    // Every ancestor path counts the note, down to the folder itself; no folder is the empty path.
    std::size_t from = 0;
    while (true) {
        const auto slash = entry.folder.find('/', from);
        const std::string path = entry.folder.substr(0, slash);
        if (sign > 0) {
            ++folder_counts_[path];
        } else if (auto it = folder_counts_.find(path); it != folder_counts_.end() && --it->second == 0) {
            folder_counts_.erase(it);
        }
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
}

void ListIndex::add_live(const records::Note& note, int64_t rowid)
{
    Entry entry = live_entry(note, rowid);
    count(entry, +1);
    entries_.insert_or_assign(note.id, std::move(entry));
}

bool ListIndex::add_all_live(const std::vector<records::Note>& notes, const std::vector<int64_t>& rowids,
                             const std::atomic<bool>* stop)
{
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    // Counting words and task lines reads every character of every note: the notes are shared out
    // in chunks between the threads of the pool, each chunk counted into an index of its own (its
    // entries made on that thread), and the chunks joined here, their entries moving from map to
    // map without being made again. A chunk begun after a stop is skipped, so a window closed
    // meanwhile waits for the chunks under way only.
    const std::size_t chunk = std::max<std::size_t>(1, notes_counted_together);
    std::vector<ListIndex> parts(notes.size() / chunk + (notes.size() % chunk != 0 ? 1 : 0));
    std::vector<std::size_t> numbers(parts.size());
    std::iota(numbers.begin(), numbers.end(), std::size_t{0});
    QtConcurrent::blockingMap(numbers, [&](std::size_t k) {
        if (stopped()) return;
        const std::size_t from = k * chunk;
        const std::size_t to = from + std::min(chunk, notes.size() - from);
        ListIndex& part = parts[k];
        part.entries_.reserve(to - from);
        for (std::size_t i = from; i < to; ++i)
            part.add_live(notes[i], rowids[i]);
    });
    if (stopped()) return false;
    entries_.reserve(entries_.size() + notes.size());
    for (ListIndex& part : parts)
        join(part);
    return true;
}

void ListIndex::join(ListIndex& part)
{
    words_ += part.words_;
    tasks_ += part.tasks_;
    done_ += part.done_;
    for (const auto& [tag, n] : part.tag_counts_)
        tag_counts_[tag] += n;
    for (const auto& [path, n] : part.folder_counts_)
        folder_counts_[path] += n;
    entries_.merge(part.entries_);
}

void ListIndex::add_trashed(const records::Note& note, int64_t rowid)
{
    Entry entry;
    entry.rowid = rowid;
    entries_.insert_or_assign(note.id, std::move(entry));
}

void ListIndex::remove(const records::Note& note)
{
    auto it = entries_.find(note.id);
    if (it == entries_.end()) return;
    count(it->second, -1);
    entries_.erase(it);
}

void ListIndex::replace_live(const records::Note& before, const records::Note& after)
{
    const int64_t row = rowid(before.id);
    remove(before);
    add_live(after, row);
}

int64_t ListIndex::rowid(const std::string& id) const
{
    auto it = entries_.find(id);
    return it == entries_.end() ? 0 : it->second.rowid;
}

bool ListIndex::is_live(const std::string& id) const
{
    auto it = entries_.find(id);
    return it != entries_.end() && it->second.live;
}

bool ListIndex::comes_before(const records::Note& a, const records::Note& b) const
{
    if (a.pinned != b.pinned) return a.pinned;
    if (a.modified != b.modified) return a.modified > b.modified;
    return rowid(a.id) > rowid(b.id);
}

bool ListIndex::trashed_before(const records::Note& a, const records::Note& b) const
{
    if (a.modified != b.modified) return a.modified > b.modified;
    return rowid(a.id) > rowid(b.id);
}

const std::vector<std::string>* ListIndex::tags(const std::string& id) const
{
    auto it = entries_.find(id);
    return it == entries_.end() || !it->second.live ? nullptr : &it->second.tags;
}

std::optional<uint64_t> ListIndex::task_count(const std::string& id) const
{
    auto it = entries_.find(id);
    if (it == entries_.end() || !it->second.live) return std::nullopt;
    return it->second.tasks;
}

std::vector<records::TagCount> ListIndex::tag_counts() const
{
    std::vector<records::TagCount> out;
    out.reserve(tag_counts_.size());
    for (const auto& [tag, n] : tag_counts_)
        out.push_back(records::TagCount{tag, n});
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
    journal_floor_ = generation_;
}

std::optional<std::vector<std::string>> ListIndex::changed_since(uint64_t generation) const
{
    if (generation < journal_floor_) return std::nullopt;
    std::vector<std::string> ids;
    std::unordered_set<std::string_view> seen;
    for (auto it = std::upper_bound(journal_.begin(), journal_.end(), generation,
                                    [](uint64_t g, const auto&entry) { return g < entry.first; });
         it != journal_.end(); ++it) {
        if (seen.insert(it->second).second) ids.push_back(it->second);
    }
    return ids;
}

} // namespace tesmora::ui::app
