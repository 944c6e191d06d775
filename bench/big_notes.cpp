// Big notes in the window over a whole store (the size and kind from --notes=N
// --store=synthetic|enex, or from TESMORA_BENCH_NOTES and TESMORA_BENCH_STORE; 10,000 synthetic
// notes by default), with three notes of its own added to it:
// - opening a note of 1,000 and of 5,000 task lines from a short note, up to its painted frame
//   (target: under 100 ms); then the list scrolled to its end, a frame at a time, until its last row
//   is made (its rows are made as it is scrolled): the longest frame meanwhile (target: under
//   16 ms), in time and in the UI thread's own processor time (on a machine shared with builds,
//   the time a frame waits for a processor is in the first and not in the second);
// - a keystroke in a note of 1 MB (text, hashtags and a task line in 25), from the key event to the
//   painted frame of the editor (target: under 16 ms, median and worst); then the work left for
//   the pause after the typing, until the event loop has nothing more to do.
// Run: bench_big_notes [--notes=N] [--store=synthetic|enex]; the figures are printed at the end.

#include "support/own_store_window.h"
#include "support/scale.h"
#include "support/window_main.h"

#include "store/store.h"
#include "ui/app/tesmora.h"
#include "ui/body/body_editor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <time.h>

namespace {

using tesmora::bench::BenchData;
using tesmora::bench::ms_since;
using tesmora::bench::Samples;
using tesmora::records::Note;
using tesmora::store::Store;
using tesmora::ui::app::Tesmora;

tesmora::bench::Figures figures;

const char* const words[] = {"réunion", "projet",  "budget", "appeler", "livraison", "client", "semaine",
                             "demain",  "rapport", "idée",   "courses", "jardin",    "voyage", "lundi"};

std::string task_body(int tasks)
{
    std::string body = "Liste longue\n";
    for (int i = 0; i < tasks; ++i) {
        body += fmt::format("- [{}] {} {} {}{}\n", i % 3 == 2 ? "x" : " ", words[i % 14], words[(i * 5) % 14],
                            i, i % 50 == 7 ? " demain" : "");
    }
    return body;
}

// About `bytes` of lines of words, a hashtag in some, a task line in 25.
std::string text_body(std::size_t bytes)
{
    std::string body;
    for (int i = 0; body.size() < bytes; ++i) {
        if (i % 25 == 24) {
            body += fmt::format("- [ ] {} {} {}\n", words[i % 14], words[(i * 3) % 14], i);
            continue;
        }
        for (int w = 0; w < 8; ++w)
            body += fmt::format("{} ", words[(i * 7 + w * 3) % 14]);
        body += i % 9 == 0 ? fmt::format("#{}\n", words[i % 14]) : fmt::format("{}\n", i);
    }
    return body;
}

struct Fixture
{
    BenchData data{tesmora::bench::scale()};
    std::unique_ptr<Tesmora> view;
    std::string small, tasks_1000, tasks_5000, large;

    Fixture()
    {
        setenv("TESMORA_DATA", data.dir().c_str(), 1);
        {
            Store store = Store::open(data.dir()).value();
            auto add = [&](const char* title, std::string body) {
                Note note = Note::create(title, std::move(body), "");
                (void)store.save_note(note);
                return note.id;
            };
            small = add("Courte", "une ligne\n- [ ] une tâche\n");
            tasks_1000 = add("Mille tâches", task_body(1000));
            tasks_5000 = add("Cinq mille tâches", task_body(5000));
            large = add("Un méga", text_body(1'000'000));
        }
        view = tesmora::bench::open_window(43100);
        view->on_show_all_notes();
        view->render();
        QApplication::processEvents();
    }

    ~Fixture() { tesmora::bench::close_window(view); }

    // Deletes what the last frame replaced and runs the work it queued.
    void finish_frame()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};

std::unique_ptr<Fixture> the_fixture;

Fixture& fixture()
{
    if (!the_fixture) the_fixture = std::make_unique<Fixture>();
    return *the_fixture;
}

// The processor time the calling thread has used, in milliseconds.
double thread_cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void open_task_note(benchmark::State& state, const std::string& id, int tasks)
{
    Fixture& f = fixture();
    Samples open, whole, turns, turns_cpu;
    const QString last = QStringLiteral("tache-note-%1").arg(tasks);
    for (auto _ : state) {
        f.view->on_open_note(f.small);
        f.view->render();
        f.finish_frame();
        const auto start = std::chrono::steady_clock::now();
        f.view->on_open_note(id);
        f.view->render();
        QApplication::processEvents();
        (void)f.view->grab();
        open.add(ms_since(start));
        // Scrolled to its end again and again, the list makes its rows up to the last one.
        auto* list = f.view->findChild<QScrollArea*>(QStringLiteral("taches-note"));
        double longest = 0, longest_cpu = 0;
        while (!f.view->findChild<QWidget*>(last)) {
            const auto turn = std::chrono::steady_clock::now();
            const double cpu = thread_cpu_ms();
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            QApplication::processEvents();
            list->viewport()->repaint();
            longest = std::max(longest, ms_since(turn));
            longest_cpu = std::max(longest_cpu, thread_cpu_ms() - cpu);
        }
        whole.add(ms_since(start));
        turns.add(longest);
        turns_cpu.add(longest_cpu);
        f.finish_frame();
    }
    figures.add_ms(fmt::format("opening a note of {} task lines, to its painted frame", tasks), open, 100);
    figures.add_ms("  then scrolled to its end until its last row is made", whole);
    figures.add_ms("  the longest scroll frame meanwhile", turns, 16);
    figures.add_ms("  the same frame's UI thread processor time", turns_cpu, 16);
}

void BM_OpenNoteOf1000Tasks(benchmark::State& state)
{
    open_task_note(state, fixture().tasks_1000, 1000);
}
BENCHMARK(BM_OpenNoteOf1000Tasks)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_OpenNoteOf5000Tasks(benchmark::State& state)
{
    open_task_note(state, fixture().tasks_5000, 5000);
}
BENCHMARK(BM_OpenNoteOf5000Tasks)->Iterations(3)->Unit(benchmark::kMillisecond);

void press(QWidget* target, int key, const QString& text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &up);
}

void BM_KeystrokeInA1MBNote(benchmark::State& state)
{
    Fixture& f = fixture();
    f.view->on_open_note(f.large);
    f.view->render();
    f.finish_frame();
    auto& body = *tesmora::ui::body::as_body_editor(f.view->inputs.body_editor);
    body.setFocus();
    body.set_cursor_byte(body.text().size() / 2);
    body.ensureCursorVisible();
    f.finish_frame();
    const std::size_t size = body.text().size();
    Samples keystroke, returns, pause;
    for (auto _ : state) {
        for (int typed = 1; typed <= 200; ++typed) {
            const bool line = typed % 40 == 0;
            const auto start = std::chrono::steady_clock::now();
            if (line)
                press(&body, Qt::Key_Return, QStringLiteral("\n"));
            else
                press(&body, Qt::Key_A, QStringLiteral("a"));
            QApplication::processEvents();
            body.viewport()->repaint();
            (line ? returns : keystroke).add(ms_since(start));
        }
        // The typing pauses for a second and a half: the time the UI thread is busy meanwhile
        // (the autosave's part, whatever waited for the pause).
        const auto start = std::chrono::steady_clock::now();
        double busy = 0;
        while (ms_since(start) < 1500) {
            const auto turn = std::chrono::steady_clock::now();
            f.finish_frame();
            busy += ms_since(turn);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        pause.add(busy);
    }
    f.view->editing.dirty = false;
    figures.add_ms(fmt::format("keystroke in a note of {} KB, key to painted frame", size / 1000), keystroke,
                   16);
    figures.add_ms("  a new line typed in it", returns, 16);
    figures.add_ms("the UI thread's busy time in the 1.5 s pause after the typing", pause);
}
BENCHMARK(BM_KeystrokeInA1MBNote)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tesmora::bench::run_window_benchmarks(
        argc, argv, figures, "big notes", [] { fixture(); }, [] { the_fixture.reset(); });
}
