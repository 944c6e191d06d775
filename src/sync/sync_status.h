#pragma once
// Where the sync worker stands, as the window shows it: set by the worker after each step, read by
// the status bar and the settings on every frame.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace tesmora::sync {

struct SyncStatus
{
    enum class Phase {
        off,       // no sync code
        searching, // a code, and nobody to try yet
        synced,    // the last round reached `reached` of `tried` peers
        failed,    // the last round failed with `error`
    };
    Phase phase = Phase::off;
    std::size_t reached = 0;
    std::size_t tried = 0;
    std::string clock;    // "HH:MM", local time of the last round
    uint64_t ignored = 0; // records received that could not be applied, since the service started
    std::string error;

    // "HH:MM", then " · {n} ignoré(s)" when records were ignored.
    std::string round_time() const;
    // The status line: "" (off), "searching", "err {error}" or "ok {reached} {tried} {round_time}".
    std::string text() const;

    bool operator==(const SyncStatus&) const = default;
};

// The status after a round at `when`: searching when there was nobody to try.
SyncStatus round_status(std::size_t reached, std::size_t tried, uint64_t skipped, std::time_t when);

} // namespace tesmora::sync
