// Camera photos in the window, measured as the user feels them: how long the UI thread is held
// (the longest gap between two turns of its event loop, a watchdog of posted events).
// - Pasting a 12-megapixel picture (4000 x 3000, photo-like noise, a PNG of about 36 MB) into the
//   open note: from the paste until the photo is stored and its block holds its picture; the paste
//   call itself is printed too.
// - The first display of the photo grid over 200 photos of 4000 x 3000 (smooth PNGs, so that the
//   store stays small on disk): from the switch to the grid until every cell on screen holds its
//   picture.
// Target: the UI thread never held longer than 16 ms. The figures are printed at the end with the
// load average they were measured under.
// Run: bench_paste

#include "image/picture.h"
#include "records/clock.h"
#include "records/uuid.h"
#include "store/store.h"
#include "store/store_files.h"
#include "support/event_loop_stall.h"
#include "support/own_store_window.h"
#include "support/scale.h"
#include "ui/app/tesmora.h"
#include "ui/photos/photo_cell.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>

namespace {

using tesmora::bench::longest_stall_until;
using tesmora::bench::ms_since;
using tesmora::records::Note;
using tesmora::store::Store;
using tesmora::ui::app::Tesmora;
using Clock = std::chrono::steady_clock;

constexpr int photo_width = 4000, photo_height = 3000, grid_photos = 200;

// A camera-like picture: gradients under noise, which PNG hardly compresses; without noise (`noise`
// 0) a file of a few megabytes that still takes its 12 megapixels to decode.
QByteArray camera_png(int seed, int noise = 24)
{
    QImage picture(photo_width, photo_height, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < photo_height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < photo_width; ++x) {
            const int n = noise > 0 ? int(rng() % unsigned(noise)) : 0;
            line[x] = qRgb((x * 255 / photo_width + n) & 255, (y * 255 / photo_height + n) & 255,
                           ((x + y) / 30 + n) & 255);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

struct Fixture
{
    tesmora::bench::OwnStoreWindow window{"paste"};
    Tesmora* view = nullptr;
    std::string note_id;
    QByteArray png, grid_png;

    Fixture()
    {
        png = camera_png(3);
        grid_png = camera_png(4, 0);
        {
            Store store = Store::open(window.dir()).value();
            Note note = Note::create("Chantier", "Le mur du fond", "");
            (void)store.save_note(note);
            note_id = note.id;
            // The grid's photos, each its own record over a copy of the same file (smooth, so that
            // 200 copies stay small on disk): written as a paste writes them, without decoding
            // each one again.
            Note album = Note::create("Album", "200 photos", "");
            (void)store.save_note(album);
            const std::string bytes = grid_png.toStdString();
            for (int i = 0; i < grid_photos; ++i) {
                tesmora::records::ImageInfo info;
                info.id = tesmora::records::new_uuid();
                info.note_id = album.id;
                info.created = tesmora::records::now_millis() - i;
                info.modified = info.created;
                if (!tesmora::store::write_whole_file(*store.original_image_path(info.id), bytes) ||
                    !tesmora::store::write_whole_file(*store.image_path(info.id), bytes) ||
                    !store.put_image(info)) {
                    std::fprintf(stderr, "could not write the grid's photos\n");
                    std::exit(1);
                }
            }
        }
        view = &window.open(43100);
        // A screen without pictures beneath.
        view->on_show_trash();
        view->render();
        QApplication::processEvents();
    }
};

std::unique_ptr<Fixture> FIXTURE;

Fixture& fixture()
{
    if (!FIXTURE) FIXTURE = std::make_unique<Fixture>();
    return *FIXTURE;
}

tesmora::bench::Samples paste_calls, paste_stalls, paste_whole, grid_stalls, grid_whole;
std::string paste_load, grid_load;

void BM_PasteCameraPhoto(benchmark::State& state)
{
    Fixture& f = fixture();
    f.view->open_note(f.note_id);
    f.view->on_show_all_notes();
    f.view->render();
    QApplication::processEvents();
    for (auto _ : state) {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), f.png);
        QGuiApplication::clipboard()->setMimeData(data);
        const auto start = Clock::now();
        if (!f.view->paste_image()) {
            std::fprintf(stderr, "the paste was refused\n");
            std::exit(1);
        }
        const double call = ms_since(start);
        const std::string id = *f.view->shown.pasted_image_id;
        // Done: the photo is stored and its block holds a picture decoded from it.
        const double stall = longest_stall_until([&] {
            auto info = f.view->store.get_image(id);
            return info && *info && f.view->pictures.image_cache.largest(id, (*info)->modified) != nullptr;
        });
        paste_whole.add(ms_since(start));
        paste_calls.add(call);
        paste_stalls.add(std::max(call, stall));
        state.SetIterationTime(std::max(call, stall) / 1000);
    }
    paste_load = tesmora::bench::load_average();
}
BENCHMARK(BM_PasteCameraPhoto)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The cells of the grid that the window shows now.
std::size_t cells_on_screen(Tesmora& view)
{
    std::size_t n = 0;
    for (auto* cell : view.findChildren<tesmora::ui::photos::PhotoCell*>())
        if (cell->isVisible() && !cell->visibleRegion().isEmpty()) ++n;
    return n;
}

void BM_FirstGridOf200(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // Nothing of the photos held: the grid shows them for the first time.
        f.view->on_show_trash();
        f.view->render();
        QApplication::processEvents();
        f.view->pictures.image_cache = tesmora::ui::photos::ImageCache();
        const auto start = Clock::now();
        f.view->on_show_photos();
        const double stall = longest_stall_until([&] {
            const std::size_t shown = cells_on_screen(*f.view);
            return shown > 0 && f.view->pictures.image_cache.size() >= shown;
        });
        grid_whole.add(ms_since(start));
        grid_stalls.add(stall);
        state.SetIterationTime(stall / 1000);
    }
    grid_load = tesmora::bench::load_average();
}
BENCHMARK(BM_FirstGridOf200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TESMORA_NO_LINK", "1", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    fmt::print("\npictures of {} x {}: the pasted one a PNG of {:.1f} MB, the grid's of {:.1f} MB\n",
               photo_width, photo_height, FIXTURE ? double(FIXTURE->png.size()) / 1e6 : 0.0,
               FIXTURE ? double(FIXTURE->grid_png.size()) / 1e6 : 0.0);
    fmt::print("paste, UI thread held:      median {:.1f} ms, worst {:.1f} ms (target < 16 ms); the paste "
               "call {:.1f} ms; stored and shown after {:.0f} ms (load {})\n",
               paste_stalls.median(), paste_stalls.worst(), paste_calls.worst(), paste_whole.median(),
               paste_load);
    fmt::print("grid of {}, UI thread held: median {:.1f} ms, worst {:.1f} ms (target < 16 ms); every cell "
               "on screen shown after {:.0f} ms (load {})\n",
               grid_photos, grid_stalls.median(), grid_stalls.worst(), grid_whole.median(), grid_load);
    std::fflush(stdout);
    FIXTURE.reset();
    benchmark::Shutdown();
    return 0;
}
