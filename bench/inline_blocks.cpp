// The editor's inline blocks over a note of 100 KB that holds 20 photos and 10 confirmed
// passwords, in a window of 1320 x 840:
// - a keystroke from the key event to the painted frame: the edit, the analysis, the banners, the
//   blocks placed again and everything Qt repaints (target: under 8 ms), with the number of block
//   widgets built meanwhile (target: none);
// - one frame of scrolling the editor by three lines, the blocks following their text;
// - two seconds idle with the masked passwords on screen: the frames their dots paint and the
//   renders of the whole window (target: the one-second tick's alone).
// Run: bench_inline_blocks [--benchmark_min_time=...]; the figures are printed at the end.

#include "image/picture.h"
#include "secrets/digest.h"
#include "store/store.h"
#include "support/own_store_window.h"
#include "support/scale.h"
#include "ui/app/tesmora.h"
#include "ui/body/body_editor.h"
#include "ui/inline/inline_block.h"
#include "ui/inline/inline_layer.h"
#include "ui/inline/secret_views.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tesmora::bench::ms_since;
using tesmora::records::Note;
using tesmora::store::Store;
using tesmora::ui::app::Tesmora;

// Fourteen entries, the 14 that `rng() % 14` counts on below: changing the list means changing
// that number in both places.
const char* const words[] = {"réunion", "projet",  "budget", "appeler", "livraison", "client", "semaine",
                             "demain",  "rapport", "idée",   "courses", "jardin",    "voyage", "lecture"};

// Member order matters: `window` supplies the folder that the constructor fills before `view` is
// opened on it. The benchmarks and the idle measure share one instance, so text typed by one is
// still in the note for the next.
struct Fixture
{
    tesmora::bench::OwnStoreWindow window{"inline"};
    Tesmora* view = nullptr;
    std::string note_id;

    // Writes the note straight into the store, then opens the window on it. The inner scope
    // destroys this `Store` first, so the window finds the finished note and no connection of the
    // fixture's is left open.
    Fixture()
    {
        {
            Store store = Store::open(window.dir()).value();
            // Put with an empty body first, because the images are added under its id while the
            // body is still being made.
            Note note = Note::create("Grande note", "", "");
            (void)store.put_note(note);
            note_id = note.id;
            QImage picture(1040, 780, QImage::Format_RGB32);
            picture.fill(QColor(40, 120, 200));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            // A fixed seed gives the same sequence of words on each run, so figures from two runs
            // compare the same text.
            std::mt19937 rng(5);
            std::string body;
            int photos = 0, passwords = 0;
            while (body.size() < 100'000) {
                // Spreads the photos: number k goes in once the body passes k * 4800 + 1000 bytes.
                // The last, k = 19, is due at 92,200, so all 20 fit before the loop ends at
                // 100,000. Passwords follow the same scheme, the last (k = 9) due at 88,500.
                if (photos < 20 && body.size() > std::size_t(photos) * 4800 + 1000) {
                    auto image = store
                                     .add_image(note.id, std::string_view(png.constData(), png.size()),
                                                tesmora::image::picture_as_png)
                                     .value();
                    (void)store.set_image_words(image.id, {"plage", "été", words[rng() % 14]});
                    body += fmt::format("![capture](tesmora:{})\n", image.id);
                    ++photos;
                } else if (passwords < 10 && body.size() > std::size_t(passwords) * 9500 + 3000) {
                    // The number makes each value different, Xy0#kq9Lm2! to Xy9#kq9Lm2!, so each
                    // has a digest of its own.
                    const std::string value = fmt::format("Xy{}#kq9Lm2!", passwords);
                    body += fmt::format("mot de passe : {}\n", value);
                    // What marks the password as confirmed is the digest of its value, kept in the
                    // note; it must be taken from exactly the text written in the body.
                    note.secrets.yes.push_back(tesmora::secrets::short_digest(value));
                    ++passwords;
                } else {
                    for (int i = 0; i < 10; ++i) {
                        body += words[rng() % 14];
                        body += ' ';
                    }
                    body += '\n';
                }
            }
            // Body and digests reach the store together here; until this save they exist only in
            // memory.
            note.body = body;
            (void)store.save_note(note);
        }
        view = &window.open(43900);
        view->open_note(note_id);
        view->render();
        settle();
    }

    // Several passes, since handling one event can post others, such as a paint after a layout
    // change, which a single pass may leave for later.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    tesmora::ui::body::BodyEditor& body() const
    {
        return *tesmora::ui::body::as_body_editor(view->inputs.body_editor);
    }
    // Found by object name on each call, so the name must match the one the window gives its
    // layer.
    tesmora::ui::inline_blocks::InlineLayer& layer() const
    {
        return *view->findChild<tesmora::ui::inline_blocks::InlineLayer*>("blocs-editeur");
    }
};

std::unique_ptr<Fixture> the_fixture;

// The first caller pays for building the store and window. Benchmarks call this before their timed
// loop, so that cost stays out of their figures.
Fixture& fixture()
{
    if (!the_fixture) the_fixture = std::make_unique<Fixture>();
    return *the_fixture;
}

struct Figure
{
    double total = 0, worst = 0;
    int count = 0;
    // Google Benchmark may call a function several times while it settles on an iteration count;
    // the samples of all those calls add up here, so `worst` can come from an early, cold one.
    void add(double ms)
    {
        total += ms;
        worst = std::max(worst, ms);
        ++count;
    }
    // Gives 0 when nothing was measured, as when a filter on the command line leaves the benchmark
    // out.
    double mean() const { return count ? total / count : 0; }
};

Figure keystroke_figure, scroll_figure;
// Overwritten by each call of the keystroke benchmark, unlike the figures above, so these two
// describe its last call.
uint64_t widgets_built_typing = 0;
std::size_t blocks_in_view = 0;

// Brings the editor to the part of the note where photos and passwords stand together.
void show_middle(Fixture& f)
{
    // Near this byte photo 10 is due (10 * 4800 + 1000 = 49,000) and password 5 (5 * 9500 + 3000 =
    // 50,500).
    f.body().set_cursor_byte(50'000);
    f.body().ensureCursorVisible();
    f.view->render();
    Fixture::settle();
}

void BM_KeystrokeWithBlocks(benchmark::State& state)
{
    Fixture& f = fixture();
    show_middle(f);
    f.body().setFocus();
    // Read after the view has settled, so that widgets built by moving there are not counted as
    // built by typing.
    const uint64_t built = f.layer().widgets_built();
    int typed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Every 60th key is Return, so the text grows by lines as well as within one.
        const bool newline = ++typed % 60 == 0;
        QKeyEvent press(QEvent::KeyPress, newline ? Qt::Key_Return : Qt::Key_A, Qt::NoModifier,
                        newline ? QStringLiteral("\r") : QStringLiteral("a"));
        // Delivered synchronously: the edit is done when this returns, inside the timing, and the
        // event can live on the stack.
        QCoreApplication::sendEvent(&f.body(), &press);
        // The coalesced render, then the paint of what changed.
        QApplication::processEvents();
        QApplication::processEvents();
        keystroke_figure.add(ms_since(start));
    }
    widgets_built_typing = f.layer().widgets_built() - built;
    blocks_in_view = f.layer().block_count();
}
BENCHMARK(BM_KeystrokeWithBlocks)->Unit(benchmark::kMillisecond);

// The layer's share of a frame: building the blocks from the editor's text and layout, and
// showing them (nothing changed: the widgets are kept, only placed).
Figure parts[2];

// Argument 0 times the building alone. Argument 1 must build the blocks too, but its own clock
// starts after that, so `parts[1]` holds only the showing.
void BM_LayerParts(benchmark::State& state)
{
    Fixture& f = fixture();
    show_middle(f);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto blocks = f.view->render_inline_blocks();
        if (state.range(0) == 1) {
            const auto shown = std::chrono::steady_clock::now();
            f.layer().show_blocks(blocks);
            parts[1].add(ms_since(shown));
        } else {
            parts[0].add(ms_since(start));
        }
    }
}
BENCHMARK(BM_LayerParts)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_ScrollWithBlocks(benchmark::State& state)
{
    Fixture& f = fixture();
    show_middle(f);
    QScrollBar* bar = f.body().verticalScrollBar();
    int direction = 3;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Turns round before a step would leave the range, so each frame moves the full three: at
        // 99 of 100, 102 is too far and the bar goes to 96.
        if (bar->value() + direction > bar->maximum() || bar->value() + direction < 0) direction = -direction;
        bar->setValue(bar->value() + direction);
        QApplication::processEvents();
        QApplication::processEvents();
        scroll_figure.add(ms_since(start));
    }
}
BENCHMARK(BM_ScrollWithBlocks)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before the application object, which reads it when constructed. The last 0 keeps a
    // platform already chosen in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TESMORA_NO_LINK", "1", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    Fixture& f = fixture();
    // The scroll benchmark leaves the view elsewhere; the masked passwords must be on screen again
    // before the idle time starts.
    show_middle(f);
    // Idle: the dots animate, the tick draws the window once a second.
    std::size_t masked = 0;
    uint64_t frames_before = 0;
    const auto dots = f.view->findChildren<tesmora::ui::inline_blocks::SecretDots*>();
    for (auto* d : dots) {
        if (d->isVisible()) ++masked;
        frames_before += d->frames_painted();
    }
    setenv("TESMORA_DEBUG_RENDERS", "1", 1);
    // Empties what is already buffered to the real stderr, before descriptor 2 is pointed at the
    // temporary file to count the render lines.
    std::fflush(stderr);
    const int saved = dup(2);
    std::FILE* capture = std::tmpfile();
    dup2(fileno(capture), 2);
    QElapsedTimer idle;
    idle.start();
    // This form of `processEvents` returns once nothing is pending instead of waiting, so the loop
    // keeps polling until the two seconds are up.
    while (idle.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Flushed before descriptor 2 is restored, or lines still buffered would go to the terminal
    // and miss the count.
    std::fflush(stderr);
    dup2(saved, 2);
    unsetenv("TESMORA_DEBUG_RENDERS");
    // The duplicated descriptor shares its file offset with `capture`, which now stands at the
    // end; without this the reads would find nothing.
    std::rewind(capture);
    int renders = 0;
    char line[512];
    while (std::fgets(line, sizeof line, capture))
        renders += std::string_view(line).starts_with("render Notes in");
    std::fclose(capture);
    uint64_t frames_after = 0;
    // Searched again instead of going through `dots`, whose pointers would dangle if a widget had
    // been deleted during the idle time.
    for (auto* d : f.view->findChildren<tesmora::ui::inline_blocks::SecretDots*>())
        frames_after += d->frames_painted();

    const auto& images = f.view->lists().images_by_note();
    const auto photos = images.find(f.note_id);
    fmt::print("\nnote of {} bytes, {} photos, {} masked passwords; {} blocks placed around the view\n",
               f.body().text().size(), photos == images.end() ? 0 : photos->second.size(), 10,
               blocks_in_view);
    fmt::print(
        "keystroke to painted frame: mean {:.2f} ms, worst {:.2f} ms (target < 8 ms); block widgets built "
        "while typing: {}\n",
        keystroke_figure.mean(), keystroke_figure.worst, widgets_built_typing);
    fmt::print("  of which the layer: building the blocks {:.2f} ms, showing them {:.2f} ms\n",
               parts[0].mean(), parts[1].mean());
    fmt::print("editor scroll frame (3 lines): mean {:.2f} ms, worst {:.2f} ms\n", scroll_figure.mean(),
               scroll_figure.worst);
    fmt::print("2 s idle with {} masked passwords shown: {} dot frames painted, {} renders of the window\n",
               masked, frames_after - frames_before, renders);
    std::fflush(stdout);
    // Dropped while `app` still exists: left to static destruction, the widgets would outlive the
    // application object. `f` is not to be used after this.
    the_fixture.reset();
    benchmark::Shutdown();
    return 0;
}
