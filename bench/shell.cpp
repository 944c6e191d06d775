// The window over a whole store (the size and kind from --notes=N --store=synthetic|enex, or from
// TESMORA_BENCH_NOTES and TESMORA_BENCH_STORE; 10,000 synthetic notes by default):
// - a whole start of the program up to its first painted frame, on every screen (target: under
//   1.5 s), and on to its exit (the reading still under way stops), and the program's peak memory on the
//   Notes screen against the database's size (target: within twice);
// - an outside write (another connection saves one note) taken in by the tick and drawn: the time
//   the window is busy with it (target: under 50 ms), and the time from its commit until the lists
//   hold it while the window only runs its event loop (target: under 200 ms);
// - Tesmora::reload, and the tick when nothing changed;
// - the window's whole reading of the store: the time from its creation until the lists hold every
//   note (target: under 1.5 s), and the window's resident and peak memory then, and again after
//   ordinary use (outside writes taken in, searches, screens changed) once the window has gone
//   quiet, against the database's size.
// Run: bench_shell [--notes=N] [--store=synthetic|enex]; the figures are printed at the end.

#include "../tests/support/raw_connection.h"
#include "support/own_store_window.h"
#include "support/scale.h"
#include "support/window_main.h"

#include "store/store.h"
#include "ui/app/tesmora.h"

#include <QApplication>
#include <QLineEdit>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using tesmora::bench::BenchData;
using tesmora::bench::ms_since;
using tesmora::bench::Samples;
using tesmora::ui::app::Tesmora;

tesmora::bench::Figures figures;

BenchData& data()
{
    static BenchData instance(tesmora::bench::scale());
    return instance;
}

struct OpenView
{
    std::unique_ptr<Tesmora> view;
    OpenView()
    {
        setenv("TESMORA_DATA", data().dir().c_str(), 1);
        view = tesmora::bench::open_window(41900);
        view->render();
        QApplication::processEvents();
    }
    ~OpenView() { tesmora::bench::close_window(view); }
};

// The window on its notes list, and another connection to write one of the notes, as another
// process would.
struct OutsideWriter : OpenView
{
    tesmora::store::Store other = tesmora::store::Store::open(data().dir()).value();
    std::vector<tesmora::records::Note> notes = other.live_notes().value();
    OutsideWriter()
    {
        view->on_show_all_notes();
        view->render();
    }
};

struct Screen
{
    const char* name;
    const char* view; // TESMORA_VIEW, empty for the timeline
    bool due_tab;
};

constexpr Screen screens[] = {{"timeline", "", false},        {"notes", "notes", false},
                              {"due tab", "notes", true},     {"tasks", "tasks", false},
                              {"photos", "photos", false},    {"trash", "trash", false},
                              {"settings", "settings", false}};

// This process's resident and peak resident memory, in bytes, from /proc/self/status.
struct Memory
{
    double resident = 0, peak = 0;
    double file = 0; // of the resident: pages of files mapped (the database's)
};
Memory memory_now()
{
    std::ifstream in("/proc/self/status");
    Memory m;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) m.resident = std::stod(line.substr(6)) * 1024;
        if (line.rfind("VmHWM:", 0) == 0) m.peak = std::stod(line.substr(6)) * 1024;
        if (line.rfind("RssFile:", 0) == 0) m.file = std::stod(line.substr(8)) * 1024;
    }
    return m;
}
// The peak starts again from the resident size now.
void reset_peak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void add_memory(const std::string& when, const Memory& m)
{
    const double db = double(data().database_bytes());
    figures.add(fmt::format("resident memory, {}", when),
                fmt::format("{:.0f} MB, {:.0f} MB of it mapped files (database {:.0f} MB, {:.2f}x)",
                            m.resident / 1e6, m.file / 1e6, db / 1e6, m.resident / db),
                "under the database", m.resident < db);
    figures.add(fmt::format("peak memory, {}", when),
                fmt::format("{:.0f} MB (database {:.0f} MB, {:.2f}x)", m.peak / 1e6, db / 1e6, m.peak / db));
}

// The ids of `count` live notes spread over the notes list (the `round`-th at round * 7919 in it,
// as it stood before the first of them was written), for an outside writer to edit. Only their
// ids are read: the writer's connection is another process's in the program's use, and what it
// holds is no part of the window's memory, so it keeps none of the notes' text and a small cache.
std::vector<std::string> notes_to_edit(const tesmora::store::Store& other, std::size_t count)
{
    sqlite3* db = tesmora::testing::raw_connection(other);
    sqlite3_exec(db, "PRAGMA cache_size=-1024", nullptr, nullptr, nullptr);
    const auto step_all = [db](const char* sql, const auto& row) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            row(stmt);
        sqlite3_finalize(stmt);
    };
    std::size_t live = 0;
    step_all("SELECT count(*) FROM notes WHERE deleted=0",
             [&](sqlite3_stmt* stmt) { live = std::size_t(sqlite3_column_int64(stmt, 0)); });
    std::vector<std::string> picked(live ? count : 0);
    std::size_t at = 0;
    step_all("SELECT id FROM notes WHERE +deleted=0 ORDER BY modified DESC, rowid DESC",
             [&](sqlite3_stmt* stmt) {
                 for (std::size_t round = 0; round < picked.size(); ++round) {
                     if ((round * 7919) % live == at)
                         picked[round] = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                 }
                 ++at;
             });
    return picked;
}

// The event loop run until the window, drawing nothing new, has handed its freed heap back, as it
// does between a user's bursts of work (10 s at most).
void wait_until_quiet(Tesmora& view)
{
    const uint64_t hand_backs = view.heap_hand_backs();
    const auto since = std::chrono::steady_clock::now();
    while (view.heap_hand_backs() == hand_backs && ms_since(since) < 10'000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThreadPool::globalInstance()->waitForDone(50);
    }
}

// The window created over the store and shown, then only its event loop run until the lists hold
// the whole store; then, on the first run (the heap not yet grown by another window), ordinary use: outside
// writes taken in, searches typed, screens changed.
void BM_WholeStoreRead(benchmark::State& state)
{
    setenv("TESMORA_DATA", data().dir().c_str(), 1);
    Samples whole;
    Memory read, used;
    int run = 0;
    for (auto _ : state) {
        reset_peak();
        const auto start = std::chrono::steady_clock::now();
        auto created = Tesmora::create(tesmora::bench::loopback_sync(41960));
        if (!created) {
            state.SkipWithError("the window did not open");
            break;
        }
        std::unique_ptr<Tesmora> view = std::move(*created);
        view->resize(1320, 840);
        view->show();
        tesmora::bench::wait_for_whole_lists(*view);
        whole.add(ms_since(start));
        // Then the window goes quiet and hands back the heap that the reading and the first
        // frames of its lists freed.
        if (run == 0) {
            wait_until_quiet(*view);
            read = memory_now();
        }
        if (++run == 1) {
            auto other = tesmora::store::Store::open(data().dir()).value();
            const auto edited = notes_to_edit(other, 20);
            for (int round = 0; round < 20; ++round) {
                tesmora::records::Note note = other.get_note(edited[std::size_t(round)]).value().value();
                note.body += fmt::format("\nutilisé {}", round);
                (void)other.save_note(note);
                view->poll_tick();
                view->on_show_all_notes();
                view->inputs.search_input->setText(round % 2 ? "zanzibarite" : "note");
                for (int turn = 0; turn < 50; ++turn)
                    QApplication::processEvents(QEventLoop::AllEvents, 5);
                view->inputs.search_input->clear();
                view->render();
            }
            QApplication::processEvents();
            wait_until_quiet(*view);
            used = memory_now();
        }
        tesmora::bench::close_window(view);
        QApplication::processEvents();
    }
    figures.add_ms("the whole store read, from the window's creation", whole, 1500);
    add_memory("the whole store read", read);
    add_memory("after ordinary use", used);
}
BENCHMARK(BM_WholeStoreRead)->Iterations(3)->Unit(benchmark::kMillisecond);

// The moment the child wrote into its first-frame report, in milliseconds after `started`; none
// when it wrote none.
std::optional<double> first_frame_ms(const std::filesystem::path& report,
                                     std::chrono::steady_clock::time_point started)
{
    std::ifstream in(report);
    long long ns = 0;
    if (!(in >> ns)) return std::nullopt;
    const std::chrono::steady_clock::time_point at{std::chrono::nanoseconds(ns)};
    return std::chrono::duration<double, std::milli>(at - started).count();
}

// From exec to the first painted frame of the real program, offscreen (the program writes when its
// frame was done), and on to its exit, which stops the reading of the store still under way.
void BM_StartToFirstFrame(benchmark::State& state)
{
    const Screen& screen = screens[state.range(0)];
    const std::filesystem::path report = data().dir() / "first-frame.txt";
    Samples frame, exit;
    std::size_t peak = 0;
    for (auto _ : state) {
        std::filesystem::remove(report);
        std::vector<std::string> env{
            "QT_QPA_PLATFORM=offscreen", "TESMORA_NO_LINK=1", "TESMORA_EXIT_AFTER_FIRST_FRAME=1",
            "TESMORA_FIRST_FRAME_REPORT=" + report.string(), "TESMORA_DATA=" + data().dir().string()};
        env.push_back(std::string("TESMORA_VIEW=") + screen.view);
        env.push_back(screen.due_tab ? "TESMORA_TAB=due" : "TESMORA_TAB=");
        auto run = tesmora::bench::run_child(TESMORA_BINARY, {}, env, std::chrono::seconds(120));
        const auto painted = run ? first_frame_ms(report, run->started) : std::nullopt;
        if (!run || run->status != 0 || !painted) {
            state.SkipWithError("the program did not start");
            break;
        }
        frame.add(*painted);
        exit.add(run->wall_ms);
        state.SetIterationTime(*painted / 1000);
        peak = std::max(peak, run->peak_rss_bytes);
    }
    std::filesystem::remove(report);
    figures.add_ms(fmt::format("start to first frame, {}", screen.name), frame, 1500);
    figures.add_ms(fmt::format("start to the exit after the first frame, {}", screen.name), exit, 1500);
    if (std::string_view(screen.name) == "notes") {
        const double db = double(data().database_bytes());
        figures.add("peak memory of the program, Notes screen",
                    fmt::format("{:.0f} MB (database {:.0f} MB, {:.2f}x)", double(peak) / 1e6, db / 1e6,
                                double(peak) / db),
                    "within 2x the database", double(peak) <= 2 * db);
    }
}
BENCHMARK(BM_StartToFirstFrame)
    ->DenseRange(0, std::size(screens) - 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Another process saves one note; the tick that sees it reloads, and the frame draws the lists.
void BM_OutsideWrite(benchmark::State& state)
{
    OutsideWriter open;
    Tesmora& view = *open.view;
    auto& other = open.other;
    const auto& notes = open.notes;
    Samples busy, reload_only;
    std::size_t edit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tesmora::records::Note note = notes[(edit * 7919) % notes.size()];
        note.body += fmt::format("\nvu de dehors {}", edit++);
        if (!other.save_note(note)) state.SkipWithError("outside write");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        view.poll_tick();
        view.render();
        QApplication::processEvents();
        busy.add(ms_since(start));
    }
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        view.reload();
        reload_only.add(ms_since(start));
    }
    figures.add_ms("outside write: tick, reload and frame (window busy)", busy, 50);
    figures.add_ms("Tesmora::reload, nothing changed since the last", reload_only);
}
BENCHMARK(BM_OutsideWrite)->Iterations(10)->Unit(benchmark::kMillisecond);

// Another process saves one note while the window only runs its event loop: the time from the
// commit until the window's lists hold the write (target: under 200 ms).
void BM_OutsideWriteShown(benchmark::State& state)
{
    OutsideWriter open;
    Tesmora& view = *open.view;
    auto& other = open.other;
    const auto& notes = open.notes;
    Samples shown;
    std::size_t edit = 0;
    for (auto _ : state) {
        tesmora::records::Note note = notes[(edit * 104729 + 3) % notes.size()];
        note.body += fmt::format("\nvu de loin {}", edit++);
        const uint64_t before = view.lists().generation();
        if (!other.save_note(note)) state.SkipWithError("outside write");
        const auto start = std::chrono::steady_clock::now();
        while (view.lists().generation() == before && ms_since(start) < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        shown.add(ms_since(start));
    }
    figures.add_ms("outside write: shown after its commit (event loop only)", shown, 200);
}
BENCHMARK(BM_OutsideWriteShown)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_TickWhenNothingChanged(benchmark::State& state)
{
    OpenView open;
    Samples tick;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        open.view->poll_tick();
        open.view->render();
        tick.add(ms_since(start));
    }
    figures.add_ms("tick and frame when nothing changed, timeline", tick);
}
BENCHMARK(BM_TickWhenNothingChanged)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tesmora::bench::run_window_benchmarks(argc, argv, figures, "the window", [] { data(); });
}
