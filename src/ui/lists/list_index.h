#pragma once
// What the root view keeps about every listed note beside the note itself, so that a reload reads
// only the rows written since the last one and a save costs the saved note only:
// - each note's row (which orders notes of the same modified time: the newest row first), and
//   whether it is live or in the trash;
// - each live note's share of the counts (words, task lines, hashtags, folders), so that the counts
//   of all notes are sums kept up to date by counting one note out and in;
// - a journal of the notes that changed, by generation, for the screens and caches that follow the
//   lists: they ask which notes changed since the generation they were made at, instead of looking
//   at every note on every frame.

#include "records/records.h"
#include "ui/lists/view_state.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tesmora::ui::app {

// The notes that one thread counts in at a time when a whole list is counted in at once.
inline std::size_t notes_counted_together = 2048;

class ListIndex
{
public:
    // Forgets every note; the journal starts again (everything counts as changed).
    void clear();
    // The notes and counts of an index made elsewhere (another thread's whole reading) in place of
    // these; the journal goes on from this index's generation, with everything counted as changed.
    void take(ListIndex&& other);

    // A live note counted in, or a trashed note noted, at its row. The note must not be indexed.
    void add_live(const records::Note& note, int64_t rowid);
    // Every note of the list counted in at once, its share worked out on several threads; rowids[i]
    // is the row of notes[i]. Once `stop` (when given) is set the counting ends early and gives
    // false: the index then holds part of the notes and is to be dropped.
    bool add_all_live(const std::vector<records::Note>& notes, const std::vector<int64_t>& rowids,
                      const std::atomic<bool>* stop = nullptr);
    void add_trashed(const records::Note& note, int64_t rowid);
    // The note (as it was indexed) taken out; nothing when it was not indexed.
    void remove(const records::Note& note);
    // A live note whose title or body changed in place (its row and folder the same).
    void replace_live(const records::Note& before, const records::Note& after);

    // The row of an indexed note, 0 when unknown.
    int64_t rowid(const std::string& id) const;
    bool is_live(const std::string& id) const;
    // The order of the notes list: pinned first, then the more recently modified, then the newer row.
    bool comes_before(const records::Note& a, const records::Note& b) const;
    // The order of the trash: the more recently modified, then the newer row.
    bool trashed_before(const records::Note& a, const records::Note& b) const;

    uint64_t words() const { return words_; }
    uint64_t tasks() const { return tasks_; }
    uint64_t tasks_done() const { return done_; }
    // The hashtags of one live note's title and body, as the hashtag filter reads them.
    const std::vector<std::string>* tags(const std::string& id) const;
    // The number of task lines of one live note; none when it is not listed.
    std::optional<uint64_t> task_count(const std::string& id) const;
    // Count descending, then tag ascending, as Store::hashtag_counts gives them.
    std::vector<records::TagCount> tag_counts() const;
    // Every folder path with the notes in it or below it, in path order.
    std::vector<FolderCount> folder_counts() const;

    // The journal. `generation` increases with every recorded change.
    uint64_t generation() const { return generation_; }
    // Records that the note changed (written, gone, its points or photos changed).
    void record(const std::string& id);
    // Records a change of the lists that no single note names (the first load, a whole reload):
    // every note counts as changed.
    void record_all();
    // The notes changed since `generation`; none when every note is to be taken as changed (the
    // journal does not reach back that far, or a whole reload came since).
    std::optional<std::vector<std::string>> changed_since(uint64_t generation) const;

private:
    struct Entry
    {
        int64_t rowid = 0;
        bool live = false;
        std::string folder;
        std::vector<std::string> tags;
        uint64_t words = 0, tasks = 0, done = 0;
    };
    void count(const Entry& entry, int sign);
    // The counts of an index of other notes added to these, and its entries moved here.
    void join(ListIndex& part);
    static Entry live_entry(const records::Note& note, int64_t rowid);

    std::unordered_map<std::string, Entry> entries_;
    uint64_t words_ = 0, tasks_ = 0, done_ = 0;
    std::unordered_map<std::string, std::size_t> tag_counts_;
    std::map<std::string, std::size_t> folder_counts_;

    uint64_t generation_ = 0;
    // Every change after `journal_floor_`, oldest first.
    std::vector<std::pair<uint64_t, std::string>> journal_;
    uint64_t journal_floor_ = 0;
};

} // namespace tesmora::ui::app
