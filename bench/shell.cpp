// The window over a store of 10,000 notes: a whole start of the program up to its first painted
// frame, Tesmora::reload, and the one-second tick when nothing changed.
#include "platform/child_process.h"
#include "store/store.h"
#include "sync/sync_handle.h"
#include "ui/app/tesmora.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace {

using tesmora::ui::app::Tesmora;

constexpr int note_count = 10000;

// About 1 KB of body each, with hashtags, task lines and some folders.
std::string body_of(int i, std::mt19937& random)
{
    static const char* words[] = {"projet", "réunion", "courses", "idée",    "voyage", "lecture",
                                  "budget", "jardin",  "travail", "famille", "note",   "appel"};
    std::string body = "#" + std::string(words[i % 12]) + " #tag" + std::to_string(i % 97) + "\n";
    for (int t = 0; t < 3; ++t)
        body += (t == i % 3 ? "- [x] " : "- [ ] ") + std::string(words[random() % 12]) + "\n";
    while (body.size() < 1000) {
        body += words[random() % 12];
        body += random() % 9 == 0 ? "\n" : " ";
    }
    return body;
}

struct BenchStore
{
    QTemporaryDir dir;
    BenchStore()
    {
        setenv("TESMORA_DATA", dir.path().toLocal8Bit().constData(), 1);
        setenv("TESMORA_NO_LINK", "1", 1);
        auto store = tesmora::store::Store::open(dir.path().toStdString());
        if (!store) {
            std::fprintf(stderr, "store: %s\n", store.error().message().c_str());
            std::exit(1);
        }
        std::mt19937 random(7);
        const int64_t now = tesmora::store::now_millis();
        for (int i = 0; i < note_count; ++i) {
            auto note =
                tesmora::store::Note::create("Note " + std::to_string(i), body_of(i, random),
                                             i % 5 == 0 ? "travail/projet" + std::to_string(i % 7) : "");
            note.modified = now - int64_t(i) * 60000;
            note.pinned = i % 500 == 0;
            if (auto put = store->put_note(note); !put) {
                std::fprintf(stderr, "put_note: %s\n", put.error().message().c_str());
                std::exit(1);
            }
        }
    }
};

BenchStore& bench_store()
{
    static BenchStore store;
    return store;
}

tesmora::sync::SyncOptions loopback()
{
    tesmora::sync::SyncOptions options;
    options.bind_host = "127.0.0.1";
    options.first_http_port = 41910;
    options.beacon_port = 41900;
    options.beacon_destination = {"127.0.0.1", 41901};
    return options;
}

std::unique_ptr<Tesmora> open_view()
{
    auto created = Tesmora::create(loopback());
    if (!created) {
        std::fprintf(stderr, "view: %s\n", created.error().message().c_str());
        std::exit(1);
    }
    return std::move(*created);
}

void close_view(std::unique_ptr<Tesmora>& view)
{
    if (view->sync) view->sync->stop();
    view.reset();
}

// From exec to the first painted frame of the real program, offscreen.
void BM_StartToFirstFrame(benchmark::State& state)
{
    bench_store();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TESMORA_EXIT_AFTER_FIRST_FRAME", "1", 1);
    for (auto _ : state) {
        auto outcome = tesmora::platform::run_child_process(TESMORA_BINARY, {}, std::chrono::seconds(30));
        if (!outcome || !outcome->succeeded()) {
            state.SkipWithError("the program did not start");
            break;
        }
    }
    unsetenv("TESMORA_EXIT_AFTER_FIRST_FRAME");
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_Reload(benchmark::State& state)
{
    bench_store();
    auto view = open_view();
    for (auto _ : state)
        view->reload();
    state.counters["notes"] = static_cast<double>(view->notes.size());
    close_view(view);
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TickWhenNothingChanged(benchmark::State& state)
{
    bench_store();
    auto view = open_view();
    for (auto _ : state)
        view->poll_tick();
    close_view(view);
}
BENCHMARK(BM_TickWhenNothingChanged)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
