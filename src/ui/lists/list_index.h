#pragma once
// What the root view keeps about all its listed notes together, so that a reload reads only the
// rows written since the last one and a save costs the saved note only:
// - the counts of all live notes (words, task lines, hashtags, folders), sums kept up to date by
//   counting one note out and in, each note's share being in its listed record;
// - a journal of the notes that changed, by generation, for the screens and caches that follow the
//   lists: they ask which notes changed since the generation they were made at, instead of looking
//   at every note on every frame.

#include "records/listed_note.h"
#include "records/records.h"
#include "ui/lists/view_state.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tesmora::ui::lists {

class ListIndex
{
public:
    // Forgets every count; the journal starts again (everything counts as changed).
    void clear();
    // The counts of an index made elsewhere (another thread's whole reading) in place of these;
    // the journal goes on from this index's generation, with everything counted as changed.
    void take(ListIndex&& other);

    // The counts of an index of other notes (counted on another thread) added to these.
    void join(const ListIndex& part);

    // A live note counted in, or out (as it was counted in).
    void add_live(const records::ListedNote& note);
    void remove_live(const records::ListedNote& note);

    // The order of the notes list: pinned first, then the more recently modified, then the newer row.
    static bool comes_before(const records::ListedNote& a, const records::ListedNote& b);
    // The order of the trash: the more recently modified, then the newer row.
    static bool trashed_before(const records::ListedNote& a, const records::ListedNote& b);

    uint64_t words() const { return words_; }
    uint64_t tasks() const { return tasks_; }
    uint64_t tasks_done() const { return done_; }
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
    void count(const records::ListedNote& note, int sign);

    uint64_t words_ = 0, tasks_ = 0, done_ = 0;
    std::unordered_map<std::string, std::size_t> tag_counts_;
    std::map<std::string, std::size_t> folder_counts_;

    uint64_t generation_ = 0;
    // Every change after `journal_floor_`, oldest first.
    std::vector<std::pair<uint64_t, std::string>> journal_;
    uint64_t journal_floor_ = 0;
};

} // namespace tesmora::ui::lists
