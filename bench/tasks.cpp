// The tasks view over a generated store of 10,000 notes holding 30,000 task lines (three per note,
// one in three done, among a few lines of text):
// - the view's first frame after switching to it from the notes, its groups derived anew from the
//   reloaded lists (target: under 50 ms);
// - one tick of a task row of a note that is not open, with the store write, the reload and the
//   next frame (target: under 10 ms).
// The view keeps the group widgets that still show the same, so only the first switch to it makes
// every row: that one is printed as the cold first frame.
// Run: bench_tasks [--benchmark_min_time=...]; the median and worst figures and the targets are
// printed at the end.

#include "../tests/support/raw_connection.h"
#include "store/store.h"
#include "support/own_store_window.h"
#include "support/scale.h"
#include "ui/app/tesmora.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tesmora::bench::ms_since;
using tesmora::records::Note;
using tesmora::store::Store;
using tesmora::ui::app::Tesmora;
using tesmora::ui::lists::View;

constexpr int note_count = 10'000;

const char* const words[] = {"réunion", "projet",  "budget", "appeler", "livraison", "client", "semaine",
                             "demain",  "rapport", "idée",   "courses", "jardin",    "voyage", "lundi"};

struct Fixture
{
    tesmora::bench::OwnStoreWindow window{"tasks"};
    Tesmora* view = nullptr;
    std::string ticked_id;

    Fixture()
    {
        {
            Store store = Store::open(window.dir()).value();
            std::mt19937 rng(11);
            sqlite3_exec(tesmora::testing::raw_connection(store), "BEGIN", nullptr, nullptr, nullptr);
            const int64_t now = tesmora::records::now_millis();
            for (int i = 0; i < note_count; ++i) {
                std::string body =
                    fmt::format("{} {} {}\n", words[rng() % 14], words[rng() % 14], words[rng() % 14]);
                for (int t = 0; t < 3; ++t) {
                    body += fmt::format("- [{}] {} {}\n", t == 2 ? "x" : " ", words[rng() % 14],
                                        words[rng() % 14]);
                }
                Note note = Note::create(fmt::format("Note {}", i), body, "");
                note.modified = now - int64_t(i) * 3600 * 1000;
                note.created = note.modified;
                (void)store.put_note(note);
                if (i == note_count / 2) ticked_id = note.id;
            }
            sqlite3_exec(tesmora::testing::raw_connection(store), "COMMIT", nullptr, nullptr, nullptr);
        }
        view = &window.open(42900);
        view->shown.view = View::Notes;
        view->render();
        QApplication::processEvents();
    }
};

Fixture* FIXTURE = nullptr;

Fixture& fixture()
{
    if (!FIXTURE) FIXTURE = new Fixture;
    return *FIXTURE;
}

// Every timed frame, in milliseconds.
std::vector<double> first_frames, ticks;

double median(std::vector<double> figures)
{
    if (figures.empty()) return 0;
    const auto middle = figures.begin() + static_cast<std::ptrdiff_t>(figures.size() / 2);
    std::nth_element(figures.begin(), middle, figures.end());
    return *middle;
}

double worst(const std::vector<double>& figures)
{
    return figures.empty() ? 0 : *std::max_element(figures.begin(), figures.end());
}

// What the event loop does after a frame: the replaced rows are deleted and the queued layout work
// runs. Left undone, the queue grows with every iteration and each post scans it.
void finish_frame()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

void BM_TasksFirstFrame(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.view->on_show_all_notes();
        f.view->render();
        f.view->reload(); // new lists: the groups are derived again
        finish_frame();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        f.view->on_show_tasks();
        f.view->render();
        (void)f.view->grab();
        finish_frame();
        first_frames.push_back(ms_since(start));
    }
}
BENCHMARK(BM_TasksFirstFrame)->Unit(benchmark::kMillisecond);

void BM_TaskTick(benchmark::State& state)
{
    Fixture& f = fixture();
    f.view->on_show_tasks();
    f.view->render();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f.view->on_toggle_task(f.ticked_id, 1);
        f.view->render();
        finish_frame();
        ticks.push_back(ms_since(start));
    }
}
BENCHMARK(BM_TaskTick)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TESMORA_NO_LINK", "1", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("tasks view first frame: cold %.2f ms, median %.2f ms, worst %.2f ms (target < 50 ms)\n",
                first_frames.empty() ? 0 : first_frames.front(), median(first_frames), worst(first_frames));
    std::printf("task tick with reload and frame: median %.2f ms, worst %.2f ms (target < 10 ms)\n",
                median(ticks), worst(ticks));
    delete FIXTURE; // the view goes before the application
    benchmark::Shutdown();
    return 0;
}
