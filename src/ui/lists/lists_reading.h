#pragma once
// The whole reading of the root view's lists from a store, on any thread: the window's first load
// of a large store runs it on the thread pool with a connection of its own and hands the lists to
// the UI thread, which shows the head of the lists meanwhile.

#include "records/listed_note.h"
#include "ui/lists/list_index.h"
#include "ui/lists/orderings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::remember {
class Workers;
} // namespace tesmora::remember

namespace tesmora::ui::lists {

struct ReadLists
{
    std::vector<records::ListedNote>
        notes; // the notes list's order: pinned first, newest modified, newer row
    std::vector<records::ListedNote> trashed; // the trash's order: newest modified, newer row
    PointsByNote points;                      // the live notes' points, for those that have some
    ImagesByNote images;
    ListIndex index;
    // The highest revisions of notes and photos read (-1: the notes could not be read, and the lists
    // are empty), and when each note's points were last written.
    int64_t note_rev = -1;
    int64_t image_rev = -1;
    std::unordered_map<std::string, int64_t> points_written;
};

// The rows one connection reads at least: a larger store is read by several connections at once,
// each over its own range of rows, on as many of the workers.
inline std::size_t rows_per_reader = 4096;

// Every live and trashed note with its points and counts, and every live photo, the work shared
// out among `workers`. Stops between pages of notes and between steps once `stop` (when given) is
// set, and then gives none. `beside` (when given) is called once the notes and the trash are in
// their orders and the points are read, side by side with the reading of the photos: it reads only
// those three, which stay as they are until it returns, and may share its work out among the same
// workers.
std::optional<ReadLists> read_lists(const store::Store& store, remember::Workers& workers,
                                    const std::atomic<bool>* stop,
                                    const std::function<void(const ReadLists&)>& beside = {});

} // namespace tesmora::ui::lists
