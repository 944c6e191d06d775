// The notes workspace over a generated store of 10,000 notes (about 1 KB of body each, with
// hashtags, task lines and folders):
// - a keystroke in the search field: the list filtered again and the rows in view painted
//   (target: under 16 ms);
// - opening a note from the list (target: under 10 ms);
// - a keystroke in a note of 100 KB: the edit, the analysis of the whole body, the highlights and
//   the frame (target: under 8 ms);
// - one frame of scrolling the list by a quarter screen, with the number of rows painted (only the
//   rows in view: 60 frames a second).
// Run: bench_notes [--benchmark_min_time=...]; the figures and the targets are printed at the end.

#include "analysis/bullets.h"
#include "analysis/topics.h"
#include "secrets/detect.h"
#include "store/store.h"
#include "sync/sync_handle.h"
#include "ui/app/tesmora.h"
#include "ui/editor/body_editor.h"
#include "ui/editor/image_lines.h"
#include "ui/notes/note_list_column.h"
#include "ui/notes/note_list_view.h"
#include "ui/tags/hashtag_highlights.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>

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

namespace fs = std::filesystem;
using tesmora::store::Note;
using tesmora::store::Store;
using tesmora::ui::app::Panel;
using tesmora::ui::app::Tesmora;

constexpr int note_count = 10'000;

const char* const words[] = {"réunion", "projet",  "budget", "appeler", "livraison", "client", "semaine",
                             "demain",  "rapport", "idée",   "courses", "jardin",    "voyage", "lecture"};
const char* const tags[] = {"#travail", "#perso", "#urgent", "#idées", "#maison", "#santé", "#lecture"};
const char* const folders[] = {"", "", "", "travail", "travail/clients", "perso", "perso/maison"};

std::string generated_body(std::mt19937& rng, std::size_t size)
{
    std::string body;
    while (body.size() < size) {
        switch (rng() % 6) {
        case 0:
            body +=
                fmt::format("- [{}] {} {}\n", rng() % 2 ? "x" : " ", words[rng() % 14], words[rng() % 14]);
            break;
        case 1:
            body += fmt::format("{} {} {}\n", tags[rng() % 7], words[rng() % 14], tags[rng() % 7]);
            break;
        case 2:
            body += fmt::format("- {}\n- {}\n", words[rng() % 14], words[rng() % 14]);
            break;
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
    fs::path dir;
    std::unique_ptr<Tesmora> view;
    std::string small_a, small_b, large;

    Fixture()
    {
        dir = fs::temp_directory_path() / fmt::format("tesmora-bench-notes-{}", ::getpid());
        fs::remove_all(dir);
        setenv("TESMORA_DATA", dir.c_str(), 1);
        {
            Store store = Store::open(dir).value();
            std::mt19937 rng(11);
            sqlite3_exec(store.connection(), "BEGIN", nullptr, nullptr, nullptr);
            const int64_t now = tesmora::store::now_millis();
            for (int i = 0; i < note_count; ++i) {
                Note note = Note::create(fmt::format("Note {} {}", i, words[rng() % 14]),
                                         generated_body(rng, i == 5 ? 100'000 : 1000), folders[rng() % 7]);
                note.modified = now - int64_t(i) * 3600 * 1000;
                note.created = note.modified;
                (void)store.put_note(note);
                if (i == 3) small_a = note.id;
                if (i == 4) small_b = note.id;
                if (i == 5) large = note.id;
            }
            sqlite3_exec(store.connection(), "COMMIT", nullptr, nullptr, nullptr);
        }
        tesmora::sync::SyncOptions options;
        options.bind_host = "127.0.0.1";
        options.first_http_port = 42910;
        options.beacon_port = 42900;
        options.beacon_destination = tesmora::sync::BeaconDestination{"127.0.0.1", 42901};
        view = Tesmora::create(options).value();
        view->resize(1320, 840);
        view->show();
        view->on_show_all_notes();
        view->render();
        QApplication::processEvents();
    }

    ~Fixture()
    {
        if (view && view->sync) view->sync->stop();
        view.reset();
        fs::remove_all(dir);
    }

    tesmora::ui::notes::NoteListView* list() const
    {
        return static_cast<tesmora::ui::notes::NoteListColumn*>(view->screen(Panel::NoteList))->list();
    }
};

// Made on first use and dropped before the application object, which its widgets need.
std::unique_ptr<Fixture> the_fixture;

Fixture& fixture()
{
    if (!the_fixture) the_fixture = std::make_unique<Fixture>();
    return *the_fixture;
}

double ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Figure
{
    double total = 0, worst = 0;
    int count = 0;
    void add(double ms)
    {
        total += ms;
        worst = std::max(worst, ms);
        ++count;
    }
    double mean() const { return count ? total / count : 0; }
};

Figure search_figure, open_figure, keystroke_figure, scroll_figure;
Figure parts[6];
int rows_painted = 0;

void BM_SearchKeystroke(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString queries[] = {QStringLiteral("r"),    QStringLiteral("ré"),  QStringLiteral("réu"),
                               QStringLiteral("réun"), QStringLiteral("réu"), QStringLiteral("ré")};
    std::size_t i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // What one keystroke does: the change event, the frame, the rows in view painted.
        f.view->search_input->setText(queries[i++ % std::size(queries)]);
        f.view->render();
        f.list()->viewport()->repaint();
        search_figure.add(ms_since(start));
    }
    f.view->search_input->clear();
    f.view->render();
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_OpenNote(benchmark::State& state)
{
    Fixture& f = fixture();
    bool flip = false;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f.view->on_open_note(flip ? f.small_a : f.small_b);
        f.view->render();
        open_figure.add(ms_since(start));
        flip = !flip;
    }
}
BENCHMARK(BM_OpenNote)->Unit(benchmark::kMillisecond);

void BM_KeystrokeInALargeNote(benchmark::State& state)
{
    Fixture& f = fixture();
    f.view->open_note(f.large);
    f.view->render();
    auto& body = *tesmora::ui::editor::as_body_editor(f.view->body_editor);
    body.set_cursor_byte(50'000);
    int typed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The edit reports itself: dirty flag, analysis, highlights, autosave armed.
        // Typing as people type: a line break now and then keeps the edited line of ordinary length.
        body.insert_text(++typed % 60 == 0 ? "\n" : "a");
        f.view->render();
        body.viewport()->repaint();
        keystroke_figure.add(ms_since(start));
    }
    f.view->dirty = false;
}
BENCHMARK(BM_KeystrokeInALargeNote)->Unit(benchmark::kMillisecond);

// Where a keystroke in the large note goes: reading the editor text back, the analysis of the
// stored form, the highlight set, and the frame alone.
void BM_LargeNoteParts(benchmark::State& state)
{
    Fixture& f = fixture();
    f.view->open_note(f.large);
    f.view->render();
    auto& body = *tesmora::ui::editor::as_body_editor(f.view->body_editor);
    const std::string text = body.text();
    int typed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        switch (state.range(0)) {
        case 0:
            benchmark::DoNotOptimize(body.text());
            break;
        case 1: {
            const std::string stored = tesmora::ui::editor::strip_placeholder_lines(text);
            benchmark::DoNotOptimize(tesmora::analysis::bullet_runs(stored));
            benchmark::DoNotOptimize(tesmora::secrets::detect_secrets(stored));
            benchmark::DoNotOptimize(tesmora::analysis::suggest_topic_split(stored));
            break;
        }
        case 2:
            body.set_highlights(text, tesmora::ui::tags::editor_highlights(text));
            break;
        case 3:
            f.view->render();
            break;
        case 4:
            body.viewport()->repaint();
            break;
        case 5: {
            // The edit as Qt makes it, with nothing listening.
            const QSignalBlocker quiet(&body);
            body.insert_text(++typed % 60 == 0 ? "\n" : "a");
            break;
        }
        }
        parts[state.range(0)].add(ms_since(start));
    }
}
BENCHMARK(BM_LargeNoteParts)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_ScrollTheList(benchmark::State& state)
{
    Fixture& f = fixture();
    QScrollBar* bar = f.list()->verticalScrollBar();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bar->setValue(bar->value() + f.list()->viewport()->height() / 4);
        f.list()->viewport()->repaint();
        scroll_figure.add(ms_since(start));
        rows_painted = std::max(rows_painted, f.list()->rows_painted());
        if (bar->value() >= bar->maximum()) bar->setValue(0);
    }
}
BENCHMARK(BM_ScrollTheList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TESMORA_NO_LINK", "1", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    Fixture& f = fixture();
    fmt::print("\n{} notes\n", f.view->notes.size());
    fmt::print(
        "search keystroke, list refreshed and painted: mean {:.2f} ms, worst {:.2f} ms (target < 16 ms)\n",
        search_figure.mean(), search_figure.worst);
    fmt::print(
        "opening a note:                               mean {:.2f} ms, worst {:.2f} ms (target < 10 ms)\n",
        open_figure.mean(), open_figure.worst);
    fmt::print(
        "keystroke in a 100 KB note, analysis included: mean {:.2f} ms, worst {:.2f} ms (target < 8 ms)\n",
        keystroke_figure.mean(), keystroke_figure.worst);
    fmt::print("list scroll frame: mean {:.2f} ms, worst {:.2f} ms, at most {} rows painted of {} (target < "
               "16.7 ms)\n",
               scroll_figure.mean(), scroll_figure.worst, rows_painted, f.view->notes.size());
    fmt::print("  of which: the edit {:.2f} ms, reading the text {:.2f} ms, analysis {:.2f} ms, highlights "
               "{:.2f} ms, "
               "frame {:.2f} ms, painting the editor {:.2f} ms\n",
               parts[5].mean(), parts[0].mean(), parts[1].mean(), parts[2].mean(), parts[3].mean(),
               parts[4].mean());
    std::fflush(stdout);
    the_fixture.reset();
    benchmark::Shutdown();
    return 0;
}
