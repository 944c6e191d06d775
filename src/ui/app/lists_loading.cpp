// The first load of a large store: the window reads the head of its lists (the first notes of the
// list and of the trash, the notes with photos, the counts of the rail), which the first frame
// shows, while a job on the thread pool reads the whole store with its own connection and works
// out what only other screens and later frames need (each note's counts, the deadline rows). The
// job's lists then take the head's place, and a reload reads what was written meanwhile.
#include "ui/app/tesmora.h"

#include "platform/heap_tuning.h"
#include "remember/deadline_index.h"
#include "remember/point_marks.h"
#include "remember/workers.h"
#include "ui/app/weak_view.h"
#include "ui/kit/background_job.h"
#include "ui/lists/lists_reading.h"
#include "ui/lists/masked_point_texts.h"
#include "ui/timeline/timeline_rows.h"

#include <QThreadPool>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tesmora::ui::app {

struct LoadedLists
{
    lists::ReadLists lists;
    // Arranged over lists.notes and lists.points, the marks as the job read them.
    std::unique_ptr<remember::DeadlineIndex> deadlines;
    // The timeline's rows of lists.notes and their hash.
    std::shared_ptr<std::vector<lists::TimelineRow>> timeline_rows;
    std::vector<std::size_t> timeline_positions;
    uint64_t timeline_hash = 0;
};

namespace {

std::shared_ptr<LoadedLists> load_lists(const std::filesystem::path& dir, remember::Workers& workers,
                                        const std::atomic<bool>& stop)
{
    auto store = store::Store::open(dir);
    if (!store) return nullptr;
    // Only a bound on memory: a connection whose cache it could not bound reads as well.
    (void)store->limit_page_cache(store::Store::single_pass_page_cache_kib);
    const remember::PointMarks marks = remember::read_point_marks(*store);
    auto loaded = std::make_shared<LoadedLists>();
    loaded->deadlines = std::make_unique<remember::DeadlineIndex>(workers);
    lists::mask_point_texts(*loaded->deadlines, *store);
    // The deadline rows are arranged and the timeline's rows made side by side, while the photos
    // are read: they only read the ordered notes and their points, which stay where they are until
    // the end.
    bool arranged = false;
    const auto arrange = [&](const lists::ReadLists& ordered) {
        arranged = true;
        workers.together(
            [&] {
                timeline::TimelineOrder order = timeline::timeline_order(ordered.notes);
                loaded->timeline_rows = std::make_shared<std::vector<lists::TimelineRow>>(
                    timeline::build_timeline_rows(ordered.notes, order.positions));
                loaded->timeline_positions = std::move(order.positions);
                loaded->timeline_hash = order.hash;
            },
            [&] {
                // A first arrangement: whether it changed anything is no question yet.
                (void)loaded->deadlines->refresh(ordered.notes, ordered.points, std::nullopt, &marks,
                                                 remember::local_now(), records::now_millis(), &stop);
            });
    };
    auto lists = lists::read_lists(*store, workers, &stop, arrange);
    if (!lists || stop.load() || !arranged) return nullptr;
    loaded->lists = std::move(*lists);
    return loaded;
}

} // namespace

void Tesmora::start_lists_reading()
{
    lists_read_started_ = std::chrono::steady_clock::now();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    lists_read_stop_ = stop;
    kit::run_in_background(
        WeakView(this),
        [dir = store.dir(), workers = lists_.workers(), stop]() { return load_lists(dir, *workers, *stop); },
        [](Tesmora& v, const std::shared_ptr<LoadedLists>& loaded) { v.finish_lists_reading(loaded); });
}

void Tesmora::finish_lists_reading(const std::shared_ptr<LoadedLists>& loaded)
{
    if (!lists_.loading()) return;
    if (std::getenv("TESMORA_DEBUG_RENDERS")) {
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - lists_read_started_;
        std::fputs(fmt::format("lists read away from the UI thread in {:.0f}ms\n", took.count()).c_str(),
                   stderr);
    }
    lists_read_stop_.reset();
    // A job whose reading of the notes failed has no lists: the reload below reads them.
    const bool read = loaded && loaded->lists.note_rev >= 0 && loaded->lists.image_rev >= 0;
    lists_.take_whole_reading(read ? std::optional<lists::ReadLists>(std::move(loaded->lists)) : std::nullopt,
                              read ? std::move(loaded->deadlines) : nullptr);
    if (read)
        list_views.prepared_timeline = ListViews::PreparedTimeline{lists_.generation(), loaded->timeline_hash,
                                                                   std::move(loaded->timeline_rows),
                                                                   std::move(loaded->timeline_positions)};
    // What was written since the job read the revisions; without its lists, everything, here.
    reload();
    notify();
    // The reading's temporaries (its pages of rows, the head's lists, its connection's cache) are
    // freed by now, and the heap kept for reuse would keep them resident for good.
    QThreadPool::globalInstance()->start([] { platform::give_freed_heap_back(); });
}

} // namespace tesmora::ui::app
