// The window left alone over a whole store (the size and kind from --notes=N --store=synthetic|enex,
// or from TESMORA_BENCH_NOTES and TESMORA_BENCH_STORE; 10,000 synthetic notes by default), its sync
// service running on loopback: once it has read the store and gone quiet, over a quiet interval of
// 10 s on each screen,
// - how often its threads wake, from the context switches of /proc/self/task/*/status (target: at
//   most 2 a second), with the threads that woke most;
// - how many paints it makes (target: none).
// Run: bench_idle [--notes=N] [--store=synthetic|enex]; the figures are printed at the end.

#include "support/own_store_window.h"
#include "support/scale.h"
#include "support/window_main.h"

#include "ui/app/tesmora.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tesmora::bench::BenchData;
using tesmora::bench::ms_since;
using tesmora::ui::app::Tesmora;

constexpr int quiet_ms = 10'000;

tesmora::bench::Figures figures;

// Counts the paint events of every widget of the application.
class PaintCounter : public QObject
{
public:
    std::size_t paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct Thread
{
    std::string name;
    long long switches = 0;
};

// Every thread of this process by id: its name and its context switches so far.
std::map<std::string, Thread> threads_now()
{
    std::map<std::string, Thread> threads;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        Thread thread;
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0) thread.name = line.substr(line.find_first_not_of(" \t", 5));
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                thread.switches += std::stoll(line.substr(line.find(':') + 1));
        }
        threads.emplace(task.path().filename().string(), std::move(thread));
    }
    return threads;
}

// The event loop run, and nothing else, for `ms`.
void run_event_loop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Idle
{
    double wakes_per_second = 0;
    double paints_per_second = 0;
    std::string busiest;
};

Idle measure_idle(PaintCounter& counter)
{
    const auto before = threads_now();
    const std::size_t paints = counter.paints;
    const auto start = std::chrono::steady_clock::now();
    run_event_loop(quiet_ms);
    const double seconds = ms_since(start) / 1000.0;
    const auto after = threads_now();
    std::vector<std::pair<long long, std::string>> woke;
    long long total = 0;
    for (const auto& [id, thread] : after) {
        const auto was = before.find(id);
        // The interval's own timer: one switch in, one out of the wait for it.
        const long long n = thread.switches - (was == before.end() ? 0 : was->second.switches);
        total += n;
        if (n > 0) woke.emplace_back(n, thread.name);
    }
    std::sort(woke.rbegin(), woke.rend());
    Idle idle;
    idle.wakes_per_second = double(total) / seconds;
    idle.paints_per_second = double(counter.paints - paints) / seconds;
    for (std::size_t i = 0; i < std::min<std::size_t>(4, woke.size()); ++i)
        idle.busiest +=
            fmt::format("{}{} {:.1f}/s", i ? ", " : "", woke[i].second, double(woke[i].first) / seconds);
    return idle;
}

struct Screen
{
    const char* name;
    void (Tesmora::*show)();
};

constexpr Screen screens[] = {{"timeline", &Tesmora::on_show_timeline},
                              {"notes", &Tesmora::on_show_all_notes},
                              {"trash", &Tesmora::on_show_trash}};

void BM_Idle(benchmark::State& state)
{
    static BenchData data(tesmora::bench::scale());
    setenv("TESMORA_DATA", data.dir().c_str(), 1);
    const Screen& screen = screens[state.range(0)];
    auto view = tesmora::bench::open_window(44900);
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    (view.get()->*screen.show)();
    view->render();
    // Gone quiet: the first frames drawn, the heap they freed handed back, the pool's threads done.
    run_event_loop(3000);
    QThreadPool::globalInstance()->waitForDone();
    Idle idle;
    for (auto _ : state)
        idle = measure_idle(counter);
    qApp->removeEventFilter(&counter);
    tesmora::bench::close_window(view);
    figures.add(fmt::format("idle on the {}: wake-ups a second, all threads", screen.name),
                fmt::format("{:.1f} ({})", idle.wakes_per_second, idle.busiest), "at most 2",
                idle.wakes_per_second <= 2);
    figures.add(fmt::format("idle on the {}: paints a second", screen.name),
                fmt::format("{:.2f}", idle.paints_per_second), "none", idle.paints_per_second == 0);
}
BENCHMARK(BM_Idle)->DenseRange(0, std::size(screens) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tesmora::bench::run_window_benchmarks(argc, argv, figures, "the idle window");
}
