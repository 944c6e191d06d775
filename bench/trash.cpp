// The trash screen holding 1,000 notes, over a whole store (the size and kind from --notes=N
// --store=synthetic|enex, or from TESMORA_BENCH_NOTES and TESMORA_BENCH_STORE; 10,000 synthetic
// notes by default; the store's own trash is topped up to 1,000 notes by another connection):
// - the trash's first frame in a window opened afresh, switching to it from the notes list (target:
//   under 100 ms);
// - an outside write taken in by the tick while the trash is shown: a live note saved elsewhere
//   (the trash unchanged) and a note moved to the trash elsewhere (a row comes in at the top); the
//   tick (the reload) and the trash's frame apart, the frame being what the trash costs (target:
//   under 16 ms);
// - a frame of scrolling the trash by a quarter of its height (target: under 16.7 ms).
// Run: bench_trash [--notes=N] [--store=synthetic|enex]; the figures are printed at the end.

#include "support/own_store_window.h"
#include "support/scale.h"
#include "support/window_main.h"

#include "store/store.h"
#include "ui/app/screen.h"
#include "ui/app/tesmora.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

using tesmora::bench::BenchData;
using tesmora::bench::ms_since;
using tesmora::bench::Samples;
using tesmora::records::Note;
using tesmora::store::Store;
using tesmora::ui::app::Panel;
using tesmora::ui::app::Tesmora;

constexpr std::size_t trash_size = 1'000;

tesmora::bench::Figures figures;

struct Fixture
{
    BenchData data{tesmora::bench::scale()};
    std::optional<Store> other; // another connection, as another process would hold
    std::vector<Note> live;
    std::size_t edits = 0;
    std::unique_ptr<Tesmora> view;

    Fixture()
    {
        setenv("TESMORA_DATA", data.dir().c_str(), 1);
        other.emplace(Store::open(data.dir()).value());
        live = other->live_notes().value();
        // The trash topped up to its size from the live notes, spread over the list.
        std::size_t trashed = other->trashed_notes().value().size();
        for (std::size_t i = 0; trashed < trash_size && i < live.size(); i += 7) {
            if (other->trash_note(live[i].id)) ++trashed;
        }
        live = other->live_notes().value();
        open();
    }

    // The window opened afresh over the store, on the notes list.
    void open()
    {
        tesmora::bench::close_window(view);
        view = tesmora::bench::open_window(43900);
        view->on_show_all_notes();
        view->render();
        QApplication::processEvents();
    }
    ~Fixture() { tesmora::bench::close_window(view); }

    QWidget* trash() const { return view->screen(Panel::Trash); }

    // The frame as the event loop makes it: the render, the layouts it asked for, the paint.
    double frame()
    {
        const auto start = std::chrono::steady_clock::now();
        view->render();
        QApplication::processEvents();
        trash()->repaint();
        return ms_since(start);
    }

    Note next_live() { return live[(edits++ * 7919 + 13) % live.size()]; }
};

std::unique_ptr<Fixture> the_fixture;

Fixture& fixture()
{
    if (!the_fixture) the_fixture = std::make_unique<Fixture>();
    return *the_fixture;
}

void BM_TrashFirstFrame(benchmark::State& state)
{
    Fixture& f = fixture();
    Samples first;
    for (auto _ : state) {
        state.PauseTiming();
        f.open();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        f.view->on_show_trash();
        f.frame();
        first.add(ms_since(start));
    }
    figures.add_ms(fmt::format("trash of {} notes, first frame from the notes list",
                               f.view->lists().trashed_notes().size()),
                   first, 100);
}
BENCHMARK(BM_TrashFirstFrame)->Iterations(3)->Unit(benchmark::kMillisecond);

// Another connection writes; the tick takes it in; the trash draws its frame.
void outside_writes(Fixture& f, bool into_the_trash, Samples& tick, Samples& frame)
{
    for (int i = 0; i < 10; ++i) {
        Note note = f.next_live();
        if (into_the_trash) {
            (void)f.other->trash_note(note.id);
        } else {
            note.body += fmt::format("\nvu de dehors {}", f.edits);
            (void)f.other->save_note(note);
        }
        const auto start = std::chrono::steady_clock::now();
        f.view->poll_tick();
        tick.add(ms_since(start));
        frame.add(f.frame());
    }
}

void BM_TrashOutsideWrite(benchmark::State& state)
{
    Fixture& f = fixture();
    f.view->on_show_trash();
    f.frame();
    Samples saved_tick, saved_frame, trashed_tick, trashed_frame;
    for (auto _ : state) {
        outside_writes(f, false, saved_tick, saved_frame);
        outside_writes(f, true, trashed_tick, trashed_frame);
    }
    figures.add_ms("trash shown, a live note saved elsewhere: the tick (reload)", saved_tick);
    figures.add_ms("trash shown, a live note saved elsewhere: the trash's frame", saved_frame, 16);
    figures.add_ms("trash shown, a note trashed elsewhere: the tick (reload)", trashed_tick);
    figures.add_ms("trash shown, a note trashed elsewhere: the trash's frame", trashed_frame, 16);
}
BENCHMARK(BM_TrashOutsideWrite)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TrashScroll(benchmark::State& state)
{
    Fixture& f = fixture();
    f.view->on_show_trash();
    f.frame();
    auto* scroll = f.trash()->findChild<QScrollArea*>();
    QScrollBar* bar = scroll->verticalScrollBar();
    bar->setValue(0);
    Samples frame;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bar->setValue(bar->value() + scroll->viewport()->height() / 4);
        QApplication::processEvents();
        scroll->viewport()->repaint();
        frame.add(ms_since(start));
        if (bar->value() >= bar->maximum()) bar->setValue(0);
    }
    figures.add_ms("trash scroll frame", frame, 16.7);
}
BENCHMARK(BM_TrashScroll)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tesmora::bench::run_window_benchmarks(
        argc, argv, figures, "the trash", [] { fixture(); }, [] { the_fixture.reset(); });
}
