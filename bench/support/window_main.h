#pragma once
// The main() of a benchmark program over the window: drawn offscreen, never linked to Claude, the
// store's scale read from the command line, and the program's figures printed after its runs.

#include "support/scale.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

namespace tesmora::bench {

// `prepare` makes what the runs share before they start; `release` drops it while the application
// still exists (windows go before it).
inline int run_window_benchmarks(int argc, char** argv, Figures& figures, const char* title,
                                 const std::function<void()>& prepare = {},
                                 const std::function<void()>& release = {})
{
    read_scale(argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TESMORA_NO_LINK", "1", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (prepare) prepare();
    benchmark::RunSpecifiedBenchmarks();
    figures.print(title);
    if (release) release();
    benchmark::Shutdown();
    return 0;
}

} // namespace tesmora::bench
