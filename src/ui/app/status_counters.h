#pragma once
// What the status bar shows: the counters of the lists and the one transient message. The root view
// keeps them; the bar and the loops read them, and nothing else needs the rest of the view for it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tesmora::ui::app {

// The status bar's counters, brought up to date with the lists at each reload.
struct StatusCounters
{
    uint64_t word_count = 0;
    // The figure the word counter shows: it eases towards word_count after a change.
    double shown_word_count = 0;
    uint64_t tasks_done = 0;
    uint64_t tasks_total = 0;
    // The last rise of the word count and when it happened; the bar shows it while it fades.
    std::optional<std::pair<uint64_t, std::chrono::steady_clock::time_point>> word_gain;
    bool counter_animating = false;
};

// The one transient message and when it was set.
struct TransientMessage
{
    std::optional<std::string> toast;
    std::chrono::steady_clock::time_point toast_at;
};

} // namespace tesmora::ui::app
