// The photo viewer and the drawing view on a 12-megapixel photo (4000 x 3000, photo-like noise, a
// PNG of about 36 MB):
// - opening the viewer on it, up to its first painted frame (target: under 100 ms); the picture at
//   the size shown is decoded away from the UI thread and arrives later, and how long the UI
//   thread was held meanwhile is printed too;
// - "Terminé" on it with 500 strokes: the longest time the UI thread is held from the click until
//   the drawing view has closed and the window shows the new picture (target: under 16 ms); the
//   whole save, away from the UI thread, is printed as well.
// Run: bench_photos [--benchmark_min_time=...]; the figures and the targets are printed at the end.

#include "image/flatten.h"
#include "image/picture.h"
#include "store/store.h"
#include "support/event_loop_stall.h"
#include "support/own_store_window.h"
#include "support/scale.h"
#include "ui/app/tesmora.h"
#include "ui/photos/photo_viewer.h"
#include "ui/scribble/scribble.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

namespace {

namespace fs = std::filesystem;
using tesmora::bench::longest_stall_until;
using tesmora::bench::ms_since;
using tesmora::records::Note;
using tesmora::records::Stroke;
using tesmora::store::Store;
using tesmora::ui::app::Panel;
using tesmora::ui::app::Tesmora;
using Clock = std::chrono::steady_clock;

constexpr int photo_width = 4000, photo_height = 3000, stroke_count = 500, points_per_stroke = 40;

struct Fixture
{
    tesmora::bench::OwnStoreWindow window{"photos"};
    Tesmora* view = nullptr;
    std::string photo_id;

    Fixture()
    {
        {
            Store store = Store::open(window.dir()).value();
            Note note = Note::create("Chantier", "Le mur du fond", "");
            (void)store.save_note(note);
            QImage picture(photo_width, photo_height, QImage::Format_RGB32);
            std::mt19937 rng(3);
            for (int y = 0; y < photo_height; ++y) {
                auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
                for (int x = 0; x < photo_width; ++x) {
                    const int n = int(rng() % 24);
                    line[x] = qRgb((x * 255 / photo_width + n) & 255, (y * 255 / photo_height + n) & 255,
                                   ((x + y) / 30 + n) & 255);
                }
            }
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            auto added = store.add_image(note.id, bytes.toStdString(), tesmora::image::picture_as_png);
            if (!added) {
                std::fprintf(stderr, "add_image: %s\n", added.error().message().c_str());
                std::exit(1);
            }
            photo_id = added->id;
            std::vector<Stroke> strokes;
            for (int s = 0; s < stroke_count; ++s) {
                Stroke stroke{0xFF453AFF, 12, s % 5 == 0, {}};
                for (int p = 0; p < points_per_stroke; ++p)
                    stroke.points.emplace_back(float(rng() % photo_width), float(rng() % photo_height));
                strokes.push_back(std::move(stroke));
            }
            (void)store.set_image_strokes(photo_id, std::move(strokes), tesmora::image::flatten_strokes);
        }
        view = &window.open(42900);
        // A screen without pictures beneath: the figures are the viewer's and the drawing view's.
        view->on_show_trash();
        view->render();
        QApplication::processEvents();
    }

    tesmora::ui::photos::PhotoViewer& viewer() const
    {
        return *static_cast<tesmora::ui::photos::PhotoViewer*>(view->screen(Panel::PhotoViewer));
    }

    // A new record for the photo, so that nothing of it is in the image cache.
    void touch_record(int n)
    {
        (void)view->store.set_image_words(photo_id, {fmt::format("mot{}", n)});
        view->reload();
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

tesmora::bench::Samples open_frames, open_sharp, open_stalls, done_clicks, done_stalls, done_saves;

void BM_OpenViewerFirstFrame(benchmark::State& state)
{
    Fixture& f = fixture();
    int n = 0;
    for (auto _ : state) {
        f.view->on_close_photo();
        f.touch_record(++n);
        const auto start = Clock::now();
        f.view->on_open_photo(f.photo_id);
        f.view->repaint();
        const double frame = ms_since(start);
        state.SetIterationTime(frame / 1000);
        open_frames.add(frame);
        open_stalls.add(longest_stall_until([&] { return f.viewer().picture()->sharp(); }));
        open_sharp.add(ms_since(start));
    }
}
BENCHMARK(BM_OpenViewerFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DoneOnLargePhoto(benchmark::State& state)
{
    Fixture& f = fixture();
    f.view->on_open_photo(f.photo_id);
    f.view->render();
    for (auto _ : state) {
        f.view->on_scribble_image(f.photo_id);
        f.view->render();
        auto* drawing = f.view->shown.scribble.data();
        (void)longest_stall_until([&] { return !drawing->picture().isNull(); });
        if (drawing->strokes().size() != std::size_t(stroke_count)) {
            std::fprintf(stderr, "the drawing holds %zu strokes\n", drawing->strokes().size());
            std::exit(1);
        }
        const auto start = Clock::now();
        drawing->done();
        const double click = ms_since(start);
        const double stall = longest_stall_until([&] { return !f.view->shown.scribble; });
        done_saves.add(ms_since(start));
        done_clicks.add(click);
        done_stalls.add(std::max(click, stall));
        state.SetIterationTime(std::max(click, stall) / 1000);
    }
}
BENCHMARK(BM_DoneOnLargePhoto)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TESMORA_NO_LINK", "1", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    fmt::print("\nphoto of {} x {}, {} strokes of {} points\n", photo_width, photo_height, stroke_count,
               points_per_stroke);
    fmt::print("viewer, first frame:            median {:.1f} ms, worst {:.1f} ms (target < 100 ms)\n",
               open_frames.median(), open_frames.worst());
    fmt::print("viewer, picture at shown size:  median {:.0f} ms after opening; UI thread held at most "
               "{:.1f} ms meanwhile\n",
               open_sharp.median(), open_stalls.worst());
    fmt::print("\"Terminé\", UI thread held:      median {:.1f} ms, worst {:.1f} ms (target < 16 ms); the "
               "click itself {:.2f} ms\n",
               done_stalls.median(), done_stalls.worst(), done_clicks.worst());
    fmt::print("\"Terminé\", whole save (off the UI thread): median {:.0f} ms\n", done_saves.median());
    std::fflush(stdout);
    FIXTURE.reset();
    benchmark::Shutdown();
    return 0;
}
