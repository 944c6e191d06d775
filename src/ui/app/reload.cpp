// Refilling the root view's lists from the store, and the counters computed from them.
#include "ui/app/tesmora.h"

#include "analysis/tasks.h"
#include "analysis/words.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace tesmora::ui::app {

void Tesmora::reload()
{
    const auto start = std::chrono::steady_clock::now();

    auto live = store.live_notes();
    notes = live ? std::move(*live) : std::vector<store::Note>{};
    sort_notes(notes);

    images_by_note.clear();
    if (auto images = store.live_images()) {
        for (auto& image : *images)
            images_by_note[image.note_id].push_back(std::move(image));
    }

    auto tags = store.hashtag_counts();
    *known_tags = tags ? std::move(*tags) : std::vector<store::TagCount>{};

    folder_counts = count_folders(notes);
    ai_points_by_note = load_points_by_note(notes, store);

    auto trashed = store.trashed_notes();
    trashed_notes = trashed ? std::move(*trashed) : std::vector<store::Note>{};

    data_version = store.data_version();
    ++lists_generation_;
    compute_rail_counts();

    if (std::getenv("TESMORA_DEBUG_RENDERS")) {
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        std::fputs(fmt::format("reload in {:.3f}ms\n", took.count()).c_str(), stderr);
    }
    update_counters();
}

void Tesmora::reload_note(const std::string& id)
{
    // Commits of other connections (another process, the sync service) move data_version, and only
    // a whole reload sees what they changed; this view's own writes leave it where it was.
    if (store.data_version() != data_version) return reload();
    auto loaded = store.get_note(id);
    if (!loaded) return reload();

    std::optional<store::Note> before;
    if (auto at = std::find_if(notes.begin(), notes.end(), [&](const store::Note& n) { return n.id == id; });
        at != notes.end()) {
        before = std::move(*at);
        notes.erase(at);
    }
    const store::Note* after = nullptr;
    if (*loaded && !(*loaded)->deleted) {
        // Where a reload's sort would put it: after the notes it does not come before.
        auto at = std::upper_bound(notes.begin(), notes.end(), **loaded, note_comes_before);
        after = &*notes.insert(at, std::move(**loaded));
    }

    adjust_tag_counts(*known_tags, before ? &*before : nullptr, after);
    folder_counts = count_folders(notes);
    if (!after) {
        ai_points_by_note.erase(id);
    } else if (!before) {
        auto points = store.ai_points(id);
        ai_points_by_note.insert_or_assign(id, points ? std::move(*points) : std::vector<store::Point>{});
    }
    ++lists_generation_;
    // The rail counts notes and the photos of live notes: they move only when a note came or went.
    if (!before || !after) compute_rail_counts();
    update_counters();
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

namespace {

// Tells whether a note's title or body changed since it was counted (a copy of every text would
// double the memory of the lists).
uint64_t text_fingerprint(const store::Note& note)
{
    const std::hash<std::string_view> hash;
    const uint64_t title = hash(note.title), body = hash(note.body);
    return title ^ (body + 0x9E3779B97F4A7C15ULL + (title << 6) + (title >> 2)) ^ (note.body.size() << 32);
}

} // namespace

void Tesmora::update_counters()
{
    // Counting words reads every character of every note; a note whose title and body are what
    // they were at the last count keeps its figures.
    ++count_pass_;
    uint64_t words = 0, done = 0, total = 0;
    for (const auto& note : notes) {
        NoteCounts& counts = note_counts_[note.id];
        const uint64_t text = text_fingerprint(note);
        if (counts.pass == 0 || counts.text != text) {
            counts.text = text;
            counts.words = analysis::word_count(note.title) + analysis::word_count(note.body);
            counts.tasks = counts.done = 0;
            for (const auto& task : analysis::task_lines(note.body)) {
                ++counts.tasks;
                if (task.done) ++counts.done;
            }
        }
        counts.pass = count_pass_;
        words += counts.words;
        total += counts.tasks;
        done += counts.done;
    }
    // Notes that left the list leave the cache.
    if (note_counts_.size() > notes.size()) {
        std::erase_if(note_counts_, [this](const auto& entry) { return entry.second.pass != count_pass_; });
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
