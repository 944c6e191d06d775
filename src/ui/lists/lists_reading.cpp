#include "ui/lists/lists_reading.h"

#include "remember/workers.h"
#include "store/store.h"
#include "ui/lists/note_listing.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace tesmora::ui::lists {

namespace {

// Notes read per query: small enough that a reader told to stop stops soon.
constexpr std::size_t page_size = 2048;

// Connections that read one whole reading at most: beyond the cores, a reader only waits. One core
// is left to the window, which draws its frames meanwhile.
constexpr std::size_t most_readers = 8;

// What one connection read of its range of rows: the notes as the lists keep them, by row, and
// the counts of the live ones among them.
struct Range
{
    int64_t after = 0;
    int64_t last = 0;
    std::vector<records::ListedNote> rows;
    std::vector<bool> trashed;
    // The live notes' points, taken out of their rows.
    PointsByNote points;
    ListIndex counted;
    bool read = false;
};

// The rows of `range` page by page, until the range is read, a page does not read, or `stopped()`.
template <typename Stopped>
void read_range(const store::Store& store, Range& range, int64_t highest_rowid, const Stopped& stopped)
{
    // Rows are numbered from 1 and seldom far apart: the range holds about as many notes as rows.
    const auto expected =
        static_cast<std::size_t>(std::max<int64_t>(0, std::min(range.last, highest_rowid) - range.after));
    range.rows.reserve(expected);
    range.trashed.reserve(expected);
    // Each row is made into what the lists keep as it is read, on this thread, from the texts as
    // the connection holds them: the reading allocates only what the lists keep.
    for (int64_t after = range.after;;) {
        if (stopped()) return;
        auto got = store.visit_listed_page(after, page_size, range.last, [&](store::ListedRowView& row) {
            after = row.rowid;
            records::ListedNote listed = listed_note_of(row);
            if (!row.deleted) {
                if (row.points && !row.points->empty())
                    range.points.insert_or_assign(listed.id, std::move(*row.points));
                range.counted.add_live(listed);
            }
            range.trashed.push_back(row.deleted);
            range.rows.push_back(std::move(listed));
        });
        if (!got) return;
        if (*got < page_size) break;
    }
    range.read = true;
}

// The rows split between up to most_readers ranges (no more than `readers` read at once), at least
// `rows_per_reader` apart; the last range reaches beyond the highest row, so that none is missed.
std::vector<Range> ranges_of(int64_t highest_rowid, std::size_t readers)
{
    const auto per_reader = static_cast<int64_t>(std::max<std::size_t>(1, rows_per_reader));
    const int64_t wanted = std::max<int64_t>(1, highest_rowid / per_reader);
    const auto cores = std::max<int64_t>(1, static_cast<int64_t>(std::thread::hardware_concurrency()) - 1);
    const auto at_once = static_cast<int64_t>(std::clamp<std::size_t>(readers, 1, most_readers));
    const int64_t count = std::min({wanted, cores, at_once});
    std::vector<Range> ranges(static_cast<std::size_t>(count));
    for (int64_t k = 0; k < count; ++k) {
        Range& range = ranges[static_cast<std::size_t>(k)];
        range.after = k == 0 ? 0 : ranges[static_cast<std::size_t>(k - 1)].last;
        range.last = k + 1 == count ? std::numeric_limits<int64_t>::max() : highest_rowid / count * (k + 1);
    }
    return ranges;
}

// Every range read, side by side: the first with `store`, each other with a connection of its
// own, or after them all with `store` when its connection does not open.
template <typename Stopped>
void read_ranges(const store::Store& store, remember::Workers& workers, std::vector<Range>& ranges,
                 int64_t highest_rowid, const Stopped& stopped)
{
    std::vector<char> opened(ranges.size(), 0);
    workers.for_each(ranges.size(), [&](std::size_t k) {
        if (k == 0) {
            read_range(store, ranges[0], highest_rowid, stopped);
            return;
        }
        auto own = store::Store::open_read_only(store.dir());
        if (!own) return;
        // Only a bound on memory: a connection whose cache it could not bound reads as well.
        (void)own->limit_page_cache(store::Store::single_pass_page_cache_kib);
        opened[k] = 1;
        read_range(*own, ranges[k], highest_rowid, stopped);
    });
    for (std::size_t k = 1; k < ranges.size(); ++k) {
        if (!opened[k]) read_range(store, ranges[k], highest_rowid, stopped);
    }
}

// Where a row lies: its range and its place there.
struct At
{
    uint32_t range = 0;
    uint32_t row = 0;
};

// The order's own copy of what it compares, so that sorting reads no note.
struct Key
{
    int64_t modified = 0;
    int64_t rowid = 0;
    bool pinned = false;
    At at;
};

// Each key's note moved out of its range to the key's place in `into`, in up to `threads` parts
// side by side: at this size, a move mostly waits for the note that another thread read to be
// brought in, and for the page it goes to.
void move_notes(const std::vector<Key>& keys, std::vector<Range>& ranges,
                std::vector<records::ListedNote>& into, remember::Workers& workers, std::size_t threads)
{
    into.resize(keys.size());
    constexpr std::size_t notes_per_thread = 8192;
    const std::size_t parts =
        std::clamp<std::size_t>(keys.size() / notes_per_thread, 1, std::max<std::size_t>(threads, 1));
    const std::size_t per_part = (keys.size() + parts - 1) / parts;
    const auto move_part = [&](std::size_t part) {
        const std::size_t end = std::min(keys.size(), (part + 1) * per_part);
        for (std::size_t i = part * per_part; i < end; ++i)
            into[i] = std::move(ranges[keys[i].at.range].rows[keys[i].at.row]);
    };
    workers.for_each(parts, move_part);
}

} // namespace

std::optional<ReadLists> read_lists(const store::Store& store, remember::Workers& workers,
                                    const std::atomic<bool>* stop,
                                    const std::function<void(const ReadLists&)>& beside)
{
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    ReadLists lists;
    // The revisions first: a write that comes between them and the lists is read again next time,
    // by whichever connection reads its row.
    lists.note_rev = store.highest_note_rev().value_or(-1);
    lists.image_rev = store.highest_image_rev().value_or(-1);
    if (auto written = store.ai_points_written()) {
        for (auto& [id, at] : *written)
            lists.points_written.insert_or_assign(std::move(id), at);
    }

    const auto highest = store.highest_note_rowid();
    std::vector<Range> ranges = ranges_of(highest.value_or(0), workers.width());
    read_ranges(store, workers, ranges, highest.value_or(0), stopped);
    if (stopped()) return std::nullopt;
    if (!highest || !std::all_of(ranges.begin(), ranges.end(), [](const Range& r) { return r.read; })) {
        ranges.clear();
        lists.note_rev = -1;
    }

    std::vector<Key> live, trashed;
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        for (std::size_t i = 0; i < ranges[k].rows.size(); ++i) {
            const records::ListedNote& row = ranges[k].rows[i];
            (ranges[k].trashed[i] ? trashed : live)
                .push_back(Key{row.modified, row.rowid, row.pinned,
                               At{static_cast<uint32_t>(k), static_cast<uint32_t>(i)}});
        }
    }
    // The orders of ListIndex::comes_before and trashed_before, every row being known here.
    std::sort(live.begin(), live.end(), [](const Key& a, const Key& b) {
        if (a.pinned != b.pinned) return a.pinned;
        if (a.modified != b.modified) return a.modified > b.modified;
        return a.rowid > b.rowid;
    });
    std::sort(trashed.begin(), trashed.end(), [](const Key& a, const Key& b) {
        if (a.modified != b.modified) return a.modified > b.modified;
        return a.rowid > b.rowid;
    });
    for (Range& range : ranges) {
        lists.points.merge(range.points);
        lists.index.join(range.counted);
    }
    move_notes(live, ranges, lists.notes, workers, ranges.size());
    move_notes(trashed, ranges, lists.trashed, workers, ranges.size());
    ranges = {};
    if (stopped()) return std::nullopt;
    // The photos go into a member of their own, which `beside` does not read.
    const auto read_images = [&] {
        if (auto images = store.live_images()) {
            for (auto& image : *images)
                lists.images[image.note_id].push_back(std::move(image));
        }
    };
    if (beside)
        workers.together([&] { beside(lists); }, read_images);
    else
        read_images();
    return lists;
}

} // namespace tesmora::ui::lists
