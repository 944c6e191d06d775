#include "ui/lists/lists_reading.h"

#include "store/store.h"

#include <algorithm>
#include <iterator>

namespace tesmora::ui::app {

namespace {

// Notes read per query: small enough that a reader told to stop stops soon.
constexpr std::size_t page_size = 2048;

// The rows moved into a list in the order `before` gives their positions.
template <typename Before>
std::vector<records::Note> ordered(std::vector<store::ListedNote>& rows, const std::vector<std::size_t>& from,
                                   std::vector<int64_t>* rowids, const Before& before)
{
    std::vector<std::size_t> order = from;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return before(rows[a], rows[b]); });
    std::vector<records::Note> out;
    out.reserve(order.size());
    if (rowids) rowids->reserve(order.size());
    for (std::size_t at : order) {
        out.push_back(std::move(rows[at].note));
        if (rowids) rowids->push_back(rows[at].rowid);
    }
    return out;
}

} // namespace

std::optional<ReadLists> read_lists(const store::Store& store, const std::atomic<bool>* stop,
                                    const std::function<std::future<void>(const ReadLists&)>& beside)
{
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    ReadLists lists;
    // The revisions first: a write that comes between them and the lists is read again next time.
    lists.note_rev = store.highest_note_rev().value_or(-1);
    lists.image_rev = store.highest_image_rev().value_or(-1);
    if (auto written = store.ai_points_written()) {
        for (auto& [id, at] : *written)
            lists.points_written.insert_or_assign(std::move(id), at);
    }

    std::vector<store::ListedNote> rows;
    bool read = true;
    for (int64_t after = 0;;) {
        if (stopped()) return std::nullopt;
        auto page = store.listed_page(after, page_size);
        if (!page) {
            read = false;
            break;
        }
        const std::size_t got = page->size();
        if (got > 0) after = page->back().rowid;
        rows.insert(rows.end(), std::make_move_iterator(page->begin()), std::make_move_iterator(page->end()));
        if (got < page_size) break;
    }
    if (!read) {
        rows.clear();
        lists.note_rev = -1;
    }

    std::vector<std::size_t> live, trashed;
    for (std::size_t i = 0; i < rows.size(); ++i)
        (rows[i].note.deleted ? trashed : live).push_back(i);
    lists.points.reserve(live.size());
    for (std::size_t at : live) {
        auto& row = rows[at];
        lists.points.insert_or_assign(row.note.id,
                                      row.points ? std::move(*row.points) : std::vector<records::Point>{});
    }
    // The orders of ListIndex::comes_before and trashed_before, every row being known here.
    std::vector<int64_t> rowids;
    lists.notes = ordered(rows, live, &rowids, [](const store::ListedNote& a, const store::ListedNote& b) {
        if (a.note.pinned != b.note.pinned) return a.note.pinned;
        if (a.note.modified != b.note.modified) return a.note.modified > b.note.modified;
        return a.rowid > b.rowid;
    });
    std::vector<int64_t> trashed_rowids;
    lists.trashed =
        ordered(rows, trashed, &trashed_rowids, [](const store::ListedNote& a, const store::ListedNote& b) {
            if (a.note.modified != b.note.modified) return a.note.modified > b.note.modified;
            return a.rowid > b.rowid;
        });
    rows = {};
    if (stopped()) return std::nullopt;
    // Waited for on every way out, before the lists it reads are dropped.
    struct Waited
    {
        std::future<void> work;
        ~Waited()
        {
            if (work.valid()) work.wait();
        }
    } besides;
    if (beside) besides.work = beside(lists);
    if (!lists.index.add_all_live(lists.notes, rowids, stop)) return std::nullopt;
    for (std::size_t i = 0; i < lists.trashed.size(); ++i)
        lists.index.add_trashed(lists.trashed[i], trashed_rowids[i]);
    if (stopped()) return std::nullopt;

    if (auto images = store.live_images()) {
        for (auto& image : *images)
            lists.images[image.note_id].push_back(std::move(image));
    }
    // The work beside is done before the lists are moved out.
    if (besides.work.valid()) besides.work.wait();
    return lists;
}

} // namespace tesmora::ui::app
