#pragma once
// How long the window's event loop stands still: what the user feels as the window being frozen.

#include "support/scale.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tesmora::bench {

// The longest time between two turns of the event loop while it runs until `done` holds. A timer
// of no interval posts an event at every turn; each turn notes the time since the last one. A
// benchmark whose `done` never comes within `limit_ms` measures nothing: it ends the process.
template <typename F> double longest_stall_until(F done, int limit_ms = 300000)
{
    using Clock = std::chrono::steady_clock;
    double longest = 0;
    auto last = Clock::now();
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, ms_since(last));
        last = Clock::now();
    });
    probe.start();
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < limit_ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, ms_since(last));
        last = Clock::now();
    }
    if (!done()) {
        std::fprintf(stderr, "not done after %d ms\n", limit_ms);
        std::exit(1);
    }
    return longest;
}

} // namespace tesmora::bench
