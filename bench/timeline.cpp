// The timeline and the photo grid over a generated store of 10,000 notes (about 1 KB of body each,
// with hashtags, task lines and folders) and 1,000 photos of 1600 x 1200 on every tenth note:
// - the timeline's first frame after switching to it from the notes, rows built anew (target:
//   under 100 ms), and switching back with the rows kept;
// - one frame of scrolling the timeline by a screen (target: under 16.7 ms, 60 frames a second);
// - memory of the decoded thumbnails after scrolling through the whole timeline and the whole
//   photo grid (target: under 200 MB).
// Run: bench_timeline [--benchmark_min_time=...]; the figures and the targets are printed at the end.

#include "../tests/support/raw_connection.h"
#include "store/store.h"
#include "support/own_store_window.h"
#include "support/scale.h"
#include "ui/app/tesmora.h"
#include "ui/photos/photos_screen.h"
#include "ui/timeline/timeline_list_view.h"
#include "ui/timeline/timeline_screen.h"

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

namespace {

// The static_cast checks nothing at run time, so the screen held under Panel::Timeline must exist
// and be a TimelineScreen.
tesmora::ui::timeline::TimelineScreen& timeline_screen(tesmora::ui::app::Tesmora& v)
{
    return *static_cast<tesmora::ui::timeline::TimelineScreen*>(v.screen(tesmora::ui::app::Panel::Timeline));
}

namespace fs = std::filesystem;
using tesmora::bench::ms_since;
using tesmora::records::ImageInfo;
using tesmora::records::Note;
using tesmora::store::Store;
using tesmora::ui::app::Tesmora;
using tesmora::ui::lists::View;

constexpr int note_count = 10'000;
// Notes 0, 10, 20 up to 9,990 get a photo, which makes 10,000 / 10 = 1,000 photos.
constexpr int photo_every = 10;

// The draws below use the literal sizes 14, 7 and 7, so a change in the length of one of these
// arrays needs the matching modulus changed too.
const char* const words[] = {"réunion", "projet",  "budget", "appeler", "livraison", "client", "semaine",
                             "demain",  "rapport", "idée",   "courses", "jardin",    "voyage", "lecture"};
const char* const tags[] = {"#travail", "#perso", "#urgent", "#idées", "#maison", "#santé", "#lecture"};
const char* const folders[] = {"", "", "", "travail", "travail/clients", "perso", "perso/maison"};

// Adds whole lines until the body holds at least 1,000 bytes, so it overshoots by at most part of
// one line. Each draw advances the generator shared by all notes: one draw more or less here
// changes every note made after it.
std::string generated_body(std::mt19937& rng)
{
    std::string body;
    while (body.size() < 1000) {
        switch (rng() % 6) {
        case 0:
            body +=
                fmt::format("- [{}] {} {}\n", rng() % 2 ? "x" : " ", words[rng() % 14], words[rng() % 14]);
            break;
        case 1:
            body += fmt::format("{} {} {}\n", tags[rng() % 7], words[rng() % 14], tags[rng() % 7]);
            break;
        // Cases 2 to 5 land here, so about four lines in six are plain text of ten words.
        default:
            for (int i = 0; i < 10; ++i) {
                body += words[rng() % 14];
                body += ' ';
            }
            body += '\n';
        }
    }
    return body;
}

struct Fixture
{
    tesmora::bench::OwnStoreWindow window{"timeline"};
    Tesmora* view = nullptr;

    Fixture()
    {
        {
            // The store lives only in this block, so it is destroyed before the window is opened.
            Store store = Store::open(window.dir()).value();
            // One gradient serves every photo. Each channel wraps at 256: the pixel at x = 300, y
            // = 100 gets red 44, green 100 and blue 400 % 256 = 144.
            QImage picture(1600, 1200, QImage::Format_RGB32);
            for (int y = 0; y < picture.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
                for (int x = 0; x < picture.width(); ++x)
                    line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
            }
            const fs::path sample = window.dir() / "sample.png";
            picture.save(QString::fromStdString(sample.string()), "png");

            // The fixed seed repeats the same draws on each run; ids and times still differ.
            std::mt19937 rng(7);
            // Outside a transaction SQLite commits each statement by itself, which would make
            // filling the store far slower. It has to be opened on the store's own connection to
            // cover the puts below.
            sqlite3_exec(tesmora::testing::raw_connection(store), "BEGIN", nullptr, nullptr, nullptr);
            // Read once, so that the notes lie exactly 8 hours apart. The last one is 9,999 * 8 =
            // 79,992 hours back, about 288 billion milliseconds, which is why the index is widened
            // to 64 bits before it is multiplied.
            const int64_t now = tesmora::records::now_millis();
            for (int i = 0; i < note_count; ++i) {
                Note note = Note::create(fmt::format("Note {} {}", i, words[rng() % 14]), generated_body(rng),
                                         folders[rng() % 7]);
                // About three notes a day over nine years.
                note.modified = now - int64_t(i) * 8 * 3600 * 1000;
                note.created = note.modified;
                (void)store.put_note(note);
                if (i % photo_every == 0) {
                    ImageInfo info;
                    // The note created here is never stored; it only supplies a fresh id, and with
                    // it file names of the photo's own.
                    info.id = Note::create("", "", "").id;
                    info.note_id = note.id;
                    info.created = note.modified;
                    info.modified = note.modified;
                    (void)store.put_image(info);
                    // This form of copy_file throws when the target exists or the copy fails, so a
                    // half-made set of photos stops the program instead of being measured.
                    fs::copy_file(sample, store.image_path(info.id).value());
                    fs::copy_file(sample, store.original_image_path(info.id).value());
                }
            }
            // Must come before the store is destroyed: SQLite rolls back a transaction still open
            // when its connection closes.
            sqlite3_exec(tesmora::testing::raw_connection(store), "COMMIT", nullptr, nullptr, nullptr);
        }
        view = &window.open(41900);
        // Starting on the notes makes the first move to the timeline a real change of view.
        view->shown.view = View::Notes;
        view->render();
        QApplication::processEvents();
    }

    tesmora::ui::timeline::TimelineListView* list() const
    {
        // Found by object name at each call. The result is null if no such child exists, and the
        // callers use it unchecked.
        return view->findChild<tesmora::ui::timeline::TimelineListView*>(QStringLiteral("fil"));
    }

    // The frame the user sees right after the switch: the render, then the whole window painted.
    void switch_to_timeline()
    {
        view->on_show_timeline();
        // The grab that follows paints into a pixmap at once, so the time taken around this method
        // includes painting without waiting for the event loop.
        view->render();
        (void)view->grab();
    }
};

// Made on first use and released before the application object goes.
std::unique_ptr<Fixture> FIXTURE;

// The library may enter a benchmark several times while it settles the number of iterations; all
// of them, and main, share this one window and store.
Fixture& fixture()
{
    if (!FIXTURE) FIXTURE = std::make_unique<Fixture>();
    return *FIXTURE;
}

// Left by the benchmarks for main to print. The first two keep the slowest frame over all runs,
// the third the mean of the last run; one whose benchmark was filtered out stays 0.
double first_frame_ms = 0, switch_back_ms = 0, scroll_frame_ms = 0;

void BM_TimelineFirstFrame(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.view->on_show_all_notes();
        f.view->render();
        timeline_screen(*f.view).forget_rows(); // as after any edit: the rows are built again
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        f.switch_to_timeline();
        first_frame_ms = std::max(first_frame_ms, ms_since(start));
    }
}
BENCHMARK(BM_TimelineFirstFrame)->Unit(benchmark::kMillisecond);

void BM_TimelineSwitchBack(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        // The rows are not forgotten here, so the switch reuses those built by
        // BM_TimelineFirstFrame, which is registered earlier and runs first.
        f.view->on_show_all_notes();
        f.view->render();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        f.switch_to_timeline();
        switch_back_ms = std::max(switch_back_ms, ms_since(start));
    }
}
BENCHMARK(BM_TimelineSwitchBack)->Unit(benchmark::kMillisecond);

void BM_TimelineScrollFrame(benchmark::State& state)
{
    Fixture& f = fixture();
    f.switch_to_timeline();
    QScrollBar* bar = f.list()->verticalScrollBar();
    double total = 0;
    int frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A frame moves by a quarter of the viewport: 200 pixels when it is 800 high.
        bar->setValue(bar->value() + f.list()->viewport()->height() / 4);
        // repaint() paints before it returns, where update() would only queue the work and leave
        // it out of the measured time.
        f.list()->viewport()->repaint();
        total += ms_since(start);
        ++frames;
        // setValue() clamps to the maximum, so the end is always reached; going back to the top
        // happens after the frame's time is taken.
        if (bar->value() >= bar->maximum()) bar->setValue(0);
    }
    scroll_frame_ms = frames ? total / frames : 0;
}
BENCHMARK(BM_TimelineScrollFrame)->Unit(benchmark::kMillisecond);

// Paints before testing for the end, so the last position is painted too. With a maximum of 250
// and a page step of 100 it stops at 0, 100, 200 and 250 and returns 4; with nothing to scroll it
// returns 1.
std::size_t scroll_through(QScrollBar* bar, QWidget* painted)
{
    std::size_t pages = 0;
    bar->setValue(0);
    while (true) {
        painted->repaint();
        ++pages;
        if (bar->value() >= bar->maximum()) break;
        // At least 1, so that a page step of 0 cannot keep the loop in place.
        bar->setValue(bar->value() + std::max(1, bar->pageStep()));
    }
    return pages;
}

} // namespace

int main(int argc, char** argv)
{
    // The platform must be set before QApplication reads it. The final 0 keeps a value already in
    // the environment, while the 1 below overrides it.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TESMORA_NO_LINK", "1", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Makes the store here if a filter left no benchmark to do so.
    Fixture& f = fixture();
    f.switch_to_timeline();
    f.list()->scroll_to_row(int(timeline_screen(*f.view).rows()->size()) - 1); // every row laid out
    const std::size_t timeline_pages = scroll_through(f.list()->verticalScrollBar(), f.list()->viewport());
    const double after_timeline = double(f.view->pictures.image_cache.bytes()) / (1 << 20);
    f.view->on_show_photos();
    f.view->render();
    auto* grid = f.view->findChild<QScrollArea*>(QStringLiteral("photos"));
    const std::size_t grid_pages = scroll_through(grid->verticalScrollBar(), grid->viewport());
    // The cache is not emptied between the two walks, so this figure includes the timeline
    // thumbnails it still holds.
    const double after_grid = double(f.view->pictures.image_cache.bytes()) / (1 << 20);

    fmt::print("\n{} notes, {} photos of 1600 x 1200\n", f.view->lists().notes().size(),
               note_count / photo_every);
    fmt::print("timeline first frame, rows built anew: {:.1f} ms (target < 100 ms)\n", first_frame_ms);
    fmt::print("timeline first frame, rows kept:       {:.1f} ms (target < 100 ms)\n", switch_back_ms);
    fmt::print("timeline scroll frame (mean):          {:.2f} ms (target < 16.7 ms)\n", scroll_frame_ms);
    fmt::print(
        "thumbnails after the whole timeline ({} screens): {:.1f} MB; after the whole grid ({} screens): "
        "{:.1f} MB (target < 200 MB, cache bound {} MB)\n",
        timeline_pages, after_timeline, grid_pages, after_grid, f.view->pictures.image_cache.budget() >> 20);
    std::fflush(stdout);
    // Widgets must go before the QApplication, a local of main; left to static destruction, the
    // window would outlive it.
    FIXTURE.reset();
    benchmark::Shutdown();
    return 0;
}
