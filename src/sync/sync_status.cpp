/*
 * Turns the outcome of a sync round into a status value and that value into its one-line text.
 */
#include "sync/sync_status.h"

#include <fmt/format.h>

namespace tesmora::sync {

std::string SyncStatus::round_time() const
{
    // With clock "14:05" and ignored 0 this gives "14:05"; with 3 it gives "14:05 · 3 ignoré(s)".
    if (ignored == 0) return clock;
    return fmt::format("{} · {} ignoré(s)", clock, ignored);
}

std::string SyncStatus::text() const
{
    switch (phase) {
    case Phase::off:
        return {};
    case Phase::searching:
        return "searching";
    case Phase::failed:
        return "err " + error;
    case Phase::synced:
        return fmt::format("ok {} {} {}", reached, tried, round_time());
    }
    return {};
}

SyncStatus round_status(std::size_t reached, std::size_t tried, uint64_t skipped, std::time_t when)
{
    // No clock is set here, and text() shows none while searching.
    if (tried == 0) return SyncStatus{.phase = SyncStatus::Phase::searching};
    std::tm local{};
    localtime_r(&when, &local);
    // "%H:%M" needs five characters and the terminator, so eight are enough.
    char clock[8] = {};
    std::strftime(clock, sizeof clock, "%H:%M", &local);
    return SyncStatus{.phase = SyncStatus::Phase::synced,
                      .reached = reached,
                      .tried = tried,
                      .clock = clock,
                      .ignored = skipped};
}

} // namespace tesmora::sync
