// The notes workspace over a whole store (the size and kind from --notes=N --store=synthetic|enex,
// or from TESMORA_BENCH_NOTES and TESMORA_BENCH_STORE; 10,000 synthetic notes by default):
// - a keystroke in the search field: the list filtered again and the rows in view painted, for the
//   first keystroke after a reload and for the keystrokes that follow, typing a rare word and a
//   common one (target: under 50 ms, first or not); then the time until the list holds every row
//   found and the longest turn of the event loop meanwhile (target: under 50 ms);
// - the timeline opened after a search: its first frame, with its rows as it left them and with
//   its rows built anew after an outside write (target: under 100 ms);
// - a page of 100,000 characters pasted into the search field: the paste and its frame, and the
//   longest turn of the event loop until the list is filtered (target: under 50 ms each);
// - opening a note from the list (target: under 10 ms);
// - a keystroke in the longest note: the edit, the analysis of the whole body, the highlights and
//   the frame (target: under 8 ms);
// - the autosave of an edited note, as much of it as runs on the UI thread (target: under 16 ms);
// - one frame of scrolling the list by a quarter screen (target: under 16.7 ms);
// - the deadlines tab: its first frame, a frame when nothing changed (the one-second tick asks for
//   one) and the tick and frame after an outside write (target: under 50 ms), with the tick (the
//   reload) and the frame apart (target: under 16 ms);
// - the Notes screen's frame after an outside write, the deadline badge counted again in it;
// - every note's deadline rows arranged from the start (the first load, midnight), and the groups.
// Run: bench_notes [--notes=N] [--store=synthetic|enex]; the figures are printed at the end.

#include "support/event_loop_stall.h"
#include "support/own_store_window.h"
#include "support/scale.h"
#include "support/window_main.h"

#include "remember/deadline_index.h"
#include "remember/point_marks.h"
#include "remember/workers.h"
#include "store/store.h"
#include "ui/app/tesmora.h"
#include "ui/body/body_editor.h"
#include "ui/jobs/note_writer.h"
#include "ui/notes/note_list_column.h"
#include "ui/notes/note_list_view.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using tesmora::bench::BenchData;
using tesmora::bench::ms_since;
using tesmora::bench::Samples;
using tesmora::records::Note;
using tesmora::store::Store;
using tesmora::ui::app::Panel;
using tesmora::ui::app::Tesmora;

tesmora::bench::Figures figures;

struct Fixture
{
    BenchData data{tesmora::bench::scale()};
    std::unique_ptr<Tesmora> view;
    std::optional<Store> other; // another connection, as another process would hold
    std::vector<Note> listed;
    std::string small_a, small_b, large;
    std::size_t outside_edits = 0;

    Fixture()
    {
        setenv("TESMORA_DATA", data.dir().c_str(), 1);
        other.emplace(Store::open(data.dir()).value());
        listed = other->live_notes().value();
        std::size_t longest = 0;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (listed[i].body.size() > listed[longest].body.size()) longest = i;
        }
        large = listed[longest].id;
        small_a = listed[listed.size() / 3].id;
        small_b = listed[listed.size() / 2].id;
        view = tesmora::bench::open_window(42900);
        view->on_show_all_notes();
        view->render();
        QApplication::processEvents();
    }

    ~Fixture() { tesmora::bench::close_window(view); }

    tesmora::ui::notes::NoteListColumn* column() const
    {
        return static_cast<tesmora::ui::notes::NoteListColumn*>(view->screen(Panel::NoteList));
    }

    // Another process edits one note with a task line due today; the tick picks it up.
    void outside_write()
    {
        Note note = listed[(outside_edits * 7919 + 11) % listed.size()];
        note.body += fmt::format("\n- [ ] appeler dehors aujourd'hui {}", outside_edits++);
        (void)other->save_note(note);
    }

    // One keystroke: the change event, the frame, the rows in view painted.
    double keystroke(const QString& text)
    {
        const auto start = std::chrono::steady_clock::now();
        view->inputs.search_input->setText(text);
        view->render();
        column()->list()->viewport()->repaint();
        return ms_since(start);
    }
};

// Made on first use and dropped before the application object, which its widgets need.
std::unique_ptr<Fixture> the_fixture;

Fixture& fixture()
{
    if (!the_fixture) the_fixture = std::make_unique<Fixture>();
    return *the_fixture;
}

// Types the word a character at a time, as fast as the window takes it; then lets the event loop
// run until the list holds every row found (the rows past the first screen come in later turns),
// and counts the time of the longest of those turns.
void type_word(Fixture& f, const QString& word, Samples& first, Samples& rest, Samples& whole, Samples& turn)
{
    f.view->inputs.search_input->clear();
    f.view->render();
    QApplication::processEvents();
    f.outside_write();
    f.view->poll_tick();
    f.view->render();
    for (qsizetype n = 1; n <= word.size(); ++n) {
        const double ms = f.keystroke(word.left(n));
        (n == 1 ? first : rest).add(ms);
    }
    const auto start = std::chrono::steady_clock::now();
    double longest = 0;
    while (f.column()->filtering()) {
        const auto turn_start = std::chrono::steady_clock::now();
        QApplication::processEvents();
        longest = std::max(longest, ms_since(turn_start));
    }
    f.column()->list()->viewport()->repaint();
    whole.add(ms_since(start));
    turn.add(longest);
}

void BM_SearchKeystrokes(benchmark::State& state)
{
    Fixture& f = fixture();
    Samples rare_first, rare_rest, rare_whole, rare_turn, common_first, common_rest, common_whole,
        common_turn;
    for (auto _ : state) {
        type_word(f, QString::fromUtf8(tesmora::bench::rare_word), rare_first, rare_rest, rare_whole,
                  rare_turn);
        type_word(f, QStringLiteral("réunion"), common_first, common_rest, common_whole, common_turn);
    }
    const std::size_t shown = f.column()->shown_ids().size();
    f.view->inputs.search_input->clear();
    f.view->render();
    figures.add_ms("search, first keystroke after a reload (rare word)", rare_first, 50);
    figures.add_ms("search, next keystrokes (rare word)", rare_rest, 50);
    figures.add_ms("search, first keystroke after a reload (common word)", common_first, 50);
    figures.add_ms(fmt::format("search, next keystrokes (common word, {} rows at the end)", shown),
                   common_rest, 50);
    figures.add_ms("search, the rest of the rows after the last keystroke (rare word)", rare_whole);
    figures.add_ms("search, its longest turn of the event loop meanwhile (rare word)", rare_turn, 16);
    figures.add_ms("search, the rest of the rows after the last keystroke (common word)", common_whole);
    figures.add_ms("search, its longest turn of the event loop meanwhile (common word)", common_turn, 16);
}
BENCHMARK(BM_SearchKeystrokes)->Iterations(3)->Unit(benchmark::kMillisecond);

// The timeline opened from the rail after a search in the notes, as its first frame is seen: the
// render, then the whole window painted. When no note changed since it was last shown it keeps its
// rows; after another process's write it builds them anew.
void BM_TimelineAfterSearch(benchmark::State& state)
{
    Fixture& f = fixture();
    Samples kept, rebuilt;
    const auto search = [&f] {
        f.view->on_show_all_notes();
        f.view->inputs.search_input->clear();
        f.view->render();
        QApplication::processEvents();
        f.view->inputs.search_input->setText(QStringLiteral("réunion"));
        f.view->render();
        while (f.column()->filtering())
            QApplication::processEvents();
    };
    const auto first_frame = [&f] {
        const auto start = std::chrono::steady_clock::now();
        f.view->on_show_timeline();
        f.view->render();
        (void)f.view->grab();
        return ms_since(start);
    };
    for (auto _ : state) {
        search();
        kept.add(first_frame());
        search();
        f.outside_write();
        f.view->poll_tick();
        rebuilt.add(first_frame());
    }
    f.view->on_show_all_notes();
    f.view->inputs.search_input->clear();
    f.view->render();
    QApplication::processEvents();
    figures.add_ms("timeline after a search, first frame (rows kept)", kept, 100);
    figures.add_ms("timeline after a search, first frame (rows built anew)", rebuilt, 100);
}
BENCHMARK(BM_TimelineAfterSearch)->Iterations(5)->Unit(benchmark::kMillisecond);

// A whole page pasted into the search field (100,000 characters, of which the field keeps what it
// holds): the paste and its frame, then the longest turn of the event loop until the list is
// filtered (target: under 50 ms each).
void BM_PastedLongQuery(benchmark::State& state)
{
    Fixture& f = fixture();
    Samples paste, turn;
    QString page;
    while (page.size() < 100'000)
        page += QStringLiteral("compte rendu de la réunion du lundi, points à suivre et décisions prises ");
    page.truncate(100'000);
    QApplication::clipboard()->setText(page);
    for (auto _ : state) {
        f.view->inputs.search_input->clear();
        f.view->render();
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        f.view->inputs.search_input->paste();
        f.view->render();
        f.view->inputs.search_input->repaint();
        f.column()->list()->viewport()->repaint();
        paste.add(ms_since(start));
        turn.add(tesmora::bench::longest_stall_until([&] { return !f.column()->filtering(); }));
    }
    f.view->inputs.search_input->clear();
    f.view->render();
    figures.add_ms("search, a pasted page of 100,000 characters: the paste and its frame", paste, 50);
    figures.add_ms("search, a pasted page: the longest turn of the event loop until filtered", turn, 50);
}
BENCHMARK(BM_PastedLongQuery)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OpenNote(benchmark::State& state)
{
    Fixture& f = fixture();
    Samples open;
    bool flip = false;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f.view->on_open_note(flip ? f.small_a : f.small_b);
        f.view->render();
        open.add(ms_since(start));
        flip = !flip;
    }
    figures.add_ms("opening a note", open, 10);
}
BENCHMARK(BM_OpenNote)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_KeystrokeInTheLongestNote(benchmark::State& state)
{
    Fixture& f = fixture();
    f.view->open_note(f.large);
    f.view->render();
    auto& body = *tesmora::ui::body::as_body_editor(f.view->inputs.body_editor);
    body.set_cursor_byte(body.text().size() / 2);
    Samples keystroke;
    int typed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body.insert_text(++typed % 60 == 0 ? "\n" : "a");
        f.view->render();
        body.viewport()->repaint();
        keystroke.add(ms_since(start));
    }
    f.view->editing.dirty = false;
    const auto size = body.text().size();
    figures.add_ms(fmt::format("keystroke in the longest note ({} KB)", size / 1000), keystroke, 8);
}
BENCHMARK(BM_KeystrokeInTheLongestNote)->Iterations(50)->Unit(benchmark::kMillisecond);

void autosave(Fixture& f, const std::string& id, const std::string& name)
{
    f.view->open_note(id);
    f.view->render();
    auto& body = *tesmora::ui::body::as_body_editor(f.view->inputs.body_editor);
    Samples ui, writer, tick;
    for (int i = 0; i < 10; ++i) {
        body.set_cursor_byte(body.text().size());
        body.insert_text(" mot");
        // The window hands the text to the writer's thread, and takes the outcome in once the
        // write is done; the write itself holds no UI time.
        auto start = std::chrono::steady_clock::now();
        f.view->autosave_if_unchanged(f.view->editing.edit_generation);
        double held = ms_since(start);
        start = std::chrono::steady_clock::now();
        while (!f.view->note_write_finished())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        writer.add(ms_since(start));
        start = std::chrono::steady_clock::now();
        f.view->wait_for_note_write();
        held += ms_since(start);
        ui.add(held);
        f.view->render();
        // The writer's connection is another connection: the next tick sees its write.
        start = std::chrono::steady_clock::now();
        f.view->poll_tick();
        f.view->render();
        tick.add(ms_since(start));
    }
    figures.add_ms(name + " (UI thread)", ui, 16);
    figures.add_ms(name + ", the write on the writer's thread", writer);
    figures.add_ms(name + ", the tick and frame after it", tick, 16);
}

void BM_Autosave(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        autosave(f, f.small_a, "autosave of an ordinary note");
        autosave(f, f.large, "autosave of the longest note");
    }
}
BENCHMARK(BM_Autosave)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ScrollTheList(benchmark::State& state)
{
    Fixture& f = fixture();
    f.view->on_show_all_notes();
    f.view->render();
    auto* list = f.column()->list();
    QScrollBar* bar = list->verticalScrollBar();
    Samples scroll;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bar->setValue(bar->value() + list->viewport()->height() / 4);
        list->viewport()->repaint();
        scroll.add(ms_since(start));
        if (bar->value() >= bar->maximum()) bar->setValue(0);
    }
    figures.add_ms("list scroll frame", scroll, 16.7);
}
BENCHMARK(BM_ScrollTheList)->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_DeadlinesTab(benchmark::State& state)
{
    Fixture& f = fixture();
    f.view->on_show_all_notes();
    f.view->render();
    Samples first, steady, after_write, tick_after_write, frame_after_write;
    for (auto _ : state) {
        f.view->on_notes_tab();
        f.view->render();
        auto start = std::chrono::steady_clock::now();
        f.view->on_due_tab();
        f.view->render();
        first.add(ms_since(start));
        for (int i = 0; i < 5; ++i) {
            start = std::chrono::steady_clock::now();
            f.view->poll_tick();
            f.view->render();
            steady.add(ms_since(start));
        }
        f.outside_write();
        start = std::chrono::steady_clock::now();
        f.view->poll_tick();
        const auto ticked = std::chrono::steady_clock::now();
        f.view->render();
        after_write.add(ms_since(start));
        tick_after_write.add(ms_since(start) - ms_since(ticked));
        frame_after_write.add(ms_since(ticked));
    }
    f.view->on_notes_tab();
    f.view->render();
    figures.add_ms("deadlines tab, first frame", first);
    figures.add_ms("deadlines tab, a frame when nothing changed (tick)", steady, 16);
    figures.add_ms("deadlines tab, tick and frame after an outside write", after_write, 50);
    figures.add_ms("deadlines tab, the tick alone (the reload)", tick_after_write);
    figures.add_ms("deadlines tab, the frame alone after an outside write", frame_after_write, 16);
}
BENCHMARK(BM_DeadlinesTab)->Iterations(5)->Unit(benchmark::kMillisecond);

// The badge of the deadlines tab is counted again in the first Notes frame after a reload.
void BM_BadgeAfterReload(benchmark::State& state)
{
    Fixture& f = fixture();
    f.view->on_show_all_notes();
    f.view->render();
    Samples frame;
    for (auto _ : state) {
        f.outside_write();
        f.view->poll_tick();
        const auto start = std::chrono::steady_clock::now();
        f.view->render();
        frame.add(ms_since(start));
    }
    figures.add_ms("Notes frame after a reload (deadline badge counted again)", frame, 16);
}
BENCHMARK(BM_BadgeAfterReload)->Iterations(5)->Unit(benchmark::kMillisecond);

// Every note's deadline rows worked out and arranged from the start, as at the first load, after a
// whole reload and at midnight; then the groups the tab shows made from them.
void BM_DeadlinesArrangedAfresh(benchmark::State& state)
{
    Fixture& f = fixture();
    const auto marks = tesmora::remember::read_point_marks(f.view->store);
    Samples arranged, grouped;
    for (auto _ : state) {
        tesmora::remember::DeadlineIndex index(*f.view->lists().workers());
        auto start = std::chrono::steady_clock::now();
        (void)index.refresh(f.view->lists().notes(), f.view->lists().ai_points_by_note(), std::nullopt,
                            &marks, tesmora::remember::local_now(), tesmora::records::now_millis());
        arranged.add(ms_since(start));
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(index.groups(false));
        grouped.add(ms_since(start));
    }
    figures.add_ms("deadline rows arranged afresh (first load, midnight)", arranged);
    figures.add_ms("deadline groups made from a whole arrangement", grouped);
}
BENCHMARK(BM_DeadlinesArrangedAfresh)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return tesmora::bench::run_window_benchmarks(
        argc, argv, figures, "the notes workspace", [] { fixture(); }, [] { the_fixture.reset(); });
}
