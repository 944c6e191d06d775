// Refilling the root view's lists from the store, and the counters computed from them.
#include "ui/app/tesmora.h"

#include "analysis/tasks.h"
#include "analysis/words.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace tesmora::ui::app {

void Tesmora::reload()
{
    const auto start = std::chrono::steady_clock::now();

    auto T=[&](const char*n){static auto last=start; auto now=std::chrono::steady_clock::now(); std::fprintf(stderr,"%s %.2f\n",n,std::chrono::duration<double,std::milli>(now-last).count()); last=now;};
    T("begin");
    auto live = store.live_notes();T("live");
    notes = live ? std::move(*live) : std::vector<store::Note>{};
    sort_notes(notes);T("sort");

    images_by_note.clear();
    if (auto images = store.live_images()) {
        for (auto& image : *images)
            images_by_note[image.note_id].push_back(std::move(image));
    }

    T("images");auto tags = store.hashtag_counts();T("tags");
    *known_tags = tags ? std::move(*tags) : std::vector<store::TagCount>{};

    folder_counts = count_folders(notes);
    T("folders");ai_points_by_note = load_points_by_note(notes, store);T("points");

    auto trashed = store.trashed_notes();
    trashed_notes = trashed ? std::move(*trashed) : std::vector<store::Note>{};

    data_version = store.data_version();
    ++lists_generation_;
    compute_rail_counts();

    if (std::getenv("TESMORA_DEBUG_RENDERS")) {
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        std::fputs(fmt::format("reload in {:.3f}ms\n", took.count()).c_str(), stderr);
    }
    T("trash+rail");update_counters();T("counters");
}

void Tesmora::compute_rail_counts()
{
    rail_counts_.notes = notes.size();
    rail_counts_.trash = trashed_notes.size();
    // Pictures of notes in the trash are not counted.
    std::unordered_set<std::string_view> live_ids;
    live_ids.reserve(notes.size());
    for (const auto& note : notes)
        live_ids.insert(note.id);
    rail_counts_.photos = 0;
    for (const auto& [note_id, images] : images_by_note) {
        if (live_ids.contains(note_id)) rail_counts_.photos += images.size();
    }
}

void Tesmora::update_counters()
{
    uint64_t words = 0, done = 0, total = 0;
    for (const auto& note : notes) {
        words += analysis::word_count(note.title) + analysis::word_count(note.body);
        for (const auto& task : analysis::task_lines(note.body)) {
            ++total;
            if (task.done) ++done;
        }
    }
    tasks_done = done;
    tasks_total = total;
    if (words == word_count) return;
    if (word_count != 0 && words > word_count)
        word_gain = {{words - word_count, std::chrono::steady_clock::now()}};
    word_count = words;
    if (!counter_animating) start_counter_easing();
}

} // namespace tesmora::ui::app
