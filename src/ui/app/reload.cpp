// The root view's side of a reading of the lists (ui/lists/note_lists.h): what could not be read
// goes to the toast, the open note is read again, and the status bar's counters follow the lists.
#include "ui/app/tesmora.h"

#include "ui/theme/language.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tesmora::ui::app {

void Tesmora::reload()
{
    reload_lists(false);
}

void Tesmora::reload_lists(bool own_writes_stay)
{
    const auto start = std::chrono::steady_clock::now();
    took_reading(lists_.reload(own_writes_stay, editing.open_note_id), start);
}

void Tesmora::reload_note(const std::string& id)
{
    const auto start = std::chrono::steady_clock::now();
    took_reading(lists_.reload_note(id, editing.open_note_id), start);
}

void Tesmora::took_reading(const std::optional<std::string>& failure,
                           std::chrono::steady_clock::time_point started)
{
    health.lists_read_failure = failure;
    read_open_record();
    read_stored_settings();
    if (failure) {
        // The lists stay as the last reading left them; the tick reads again.
        const std::string& why = *failure;
        show_toast(theme::tr_owned(
            fmt::format("Lecture des notes impossible : {}. La liste montrée date de la dernière lecture.",
                        why),
            fmt::format("Could not read the notes: {}. The list shown is from the last reading.", why)));
        return;
    }

    if (std::getenv("TESMORA_DEBUG_RENDERS")) {
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
        std::fputs(fmt::format("reload in {:.3f}ms\n", took.count()).c_str(), stderr);
    }
    update_counters();
}

void Tesmora::update_counters()
{
    // The counters ease in from nothing once the whole store is read.
    if (lists_.loading()) return;
    // The index keeps each note's words and task lines: the totals are sums it keeps up to date.
    const lists::ListIndex& index = lists_.index();
    const uint64_t words = index.words();
    counters.tasks_done = index.tasks_done();
    counters.tasks_total = index.tasks();
    if (words == counters.word_count) return;
    if (counters.word_count != 0 && words > counters.word_count)
        counters.word_gain = {{words - counters.word_count, std::chrono::steady_clock::now()}};
    counters.word_count = words;
    if (!counters.counter_animating) start_counter_easing();
}

} // namespace tesmora::ui::app
