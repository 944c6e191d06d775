#include "../mcp/mcp_child.h"
#include "view_fixture.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QThreadPool>

#include <chrono>

using namespace tesmora;
using namespace tesmora::ui::app;
using namespace tesmora::ui::lists;
using namespace tesmora::ui::app::testing;
using namespace std::chrono_literals;

using Loops = ViewTest;

namespace {

// One tools/call line of JSON-RPC for a `tesmora mcp` child.
std::string tools_call(const std::string& tool, const std::string& arguments)
{
    return R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool +
           R"(","arguments":)" + arguments + "}}\n";
}

} // namespace

TEST_F(Loops, TheTickFollowsAWriteFromAnotherProcessWithinASecond)
{
    const records::Note note = add_note("Avant", "corps");
    Tesmora& view = open_view();
    view.open_note(note.id);
    settle();

    // Another process: the MCP server an assistant runs, renaming the note.
    tesmora::testing::McpChild mcp(TESMORA_BINARY, dir_.path().toStdString());
    ASSERT_TRUE(mcp.send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})"
                         "\n"));
    ASSERT_TRUE(mcp.read_line());
    ASSERT_TRUE(mcp.send(tools_call("modifier_note", R"({"id":")" + note.id + R"(","titre":"Après"})")));
    ASSERT_TRUE(mcp.read_line());
    QElapsedTimer clock;
    clock.start();
    while (view.lists().notes().empty() || view.lists().notes()[0].title != "Après") {
        ASSERT_LT(clock.elapsed(), 2500) << "the window did not follow the write";
        QTest::qWait(50);
    }
    EXPECT_LE(clock.elapsed(), 1300);
    // Clean editor: the inputs show the new text.
    EXPECT_EQ(view.inputs.title_input->text(), QStringLiteral("Après"));
    EXPECT_FALSE(view.editing.dirty);
}

TEST_F(Loops, UnsavedTypingIsNeverReplacedByTheTick)
{
    const records::Note note = add_note("Titre", "corps");
    Tesmora& view = open_view();
    view.open_note(note.id);
    view.inputs.body_editor->setPlainText("ma frappe");
    ASSERT_TRUE(view.editing.dirty);

    records::Note changed = note;
    changed.body = "écrit ailleurs";
    ASSERT_TRUE(other().save_note(changed));
    view.poll_tick();
    EXPECT_EQ(view.lists().notes()[0].body_size, changed.body.size()); // the lists reload
    EXPECT_EQ(view.inputs.body_editor->toPlainText(), QStringLiteral("ma frappe"));

    // Trashed elsewhere while dirty: the note stays open until the edit is saved.
    ASSERT_TRUE(other().trash_note(note.id));
    view.poll_tick();
    EXPECT_EQ(view.editing.open_note_id, note.id);
}

TEST_F(Loops, ANoteTrashedElsewhereClosesACleanEditor)
{
    const records::Note note = add_note("Titre", "corps");
    Tesmora& view = open_view();
    view.open_note(note.id);
    ASSERT_TRUE(other().trash_note(note.id));
    view.poll_tick();
    EXPECT_FALSE(view.editing.open_note_id);
}

TEST_F(Loops, NothingChangedMeansNoReload)
{
    add_note("a", "");
    Tesmora& view = open_view();
    const uint64_t generation = view.lists().generation();
    view.poll_tick();
    view.poll_tick();
    EXPECT_EQ(view.lists().generation(), generation);
    add_note("b", "");
    view.poll_tick();
    EXPECT_EQ(view.lists().generation(), generation + 1);
}

// Once the window has drawn something new (other lists, another search) and then nothing new for
// a while, it hands its freed heap back; a frame that draws the same again does not ask for it.
TEST_F(Loops, TheFreedHeapGoesBackOnceTheWindowIsQuiet)
{
    add_note("a", "");
    Tesmora& view = open_view();
    view.render();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.heap_hand_backs() >= 1; }, 20000));
    QThreadPool::globalInstance()->waitForDone();
    const uint64_t quiet = view.heap_hand_backs();
    add_note("b", "");
    view.poll_tick();
    view.render();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.heap_hand_backs() > quiet; }, 20000));
}

// The tick draws a frame only when something shown changed: a window left alone draws nothing,
// and one whose toast goes, or whose lists another connection changed, draws it.
TEST_F(Loops, AQuietTickDrawsNothing)
{
    add_note("a", "");
    Tesmora& view = open_view();
    const auto minute = [] {
        return std::chrono::floor<std::chrono::minutes>(std::chrono::system_clock::now());
    };
    // A minute that turns between two ticks redraws the times shown: such a try says nothing.
    for (int attempt = 0; attempt < 3; ++attempt) {
        view.poll_tick();
        settle();
        const auto at = minute();
        const uint64_t renders = view.renders();
        for (int tick = 0; tick < 3; ++tick) {
            view.poll_tick();
            settle();
        }
        if (minute() != at) continue;
        EXPECT_EQ(view.renders(), renders);
        break;
    }
    uint64_t renders = view.renders();
    view.show_toast("Bonjour");
    view.message.toast_at -= 5s;
    view.poll_tick();
    settle();
    EXPECT_FALSE(view.message.toast);
    EXPECT_GT(view.renders(), renders);
    renders = view.renders();
    add_note("b", "");
    view.poll_tick();
    settle();
    EXPECT_GT(view.renders(), renders);
}

TEST_F(Loops, TheToastGoesAtTheFirstTickPastFourSeconds)
{
    add_note("a", "");
    Tesmora& view = open_view();
    view.show_toast("Bonjour");
    view.message.toast_at -= 3900ms;
    view.poll_tick();
    EXPECT_EQ(view.message.toast, "Bonjour");
    view.message.toast_at -= 100ms; // four seconds and the time the test took
    view.poll_tick();
    EXPECT_FALSE(view.message.toast);
}

TEST_F(Loops, CounterEasesByAFixedStepPlusTwelvePercent)
{
    add_note("a", "");
    Tesmora& view = open_view();
    view.counters.counter_animating = true;
    view.counters.word_count = 100;
    view.counters.shown_word_count = 0;
    const double expected[] = {12.4, 23.312, 32.91456};
    for (double value : expected) {
        EXPECT_FALSE(view.ease_counter_step());
        EXPECT_NEAR(view.counters.shown_word_count, value, 1e-9);
    }
    int steps = 3;
    while (view.counters.shown_word_count != 100.0 && steps < 100) {
        view.ease_counter_step();
        ++steps;
    }
    EXPECT_EQ(steps, 27);
    view.ease_counter_step();
    EXPECT_FALSE(view.counters.counter_animating);

    view.counters.counter_animating = true;
    view.counters.word_count = 97;
    const double down[] = {99.24, 98.5712, 97.982656, 97.464737};
    for (double value : down) {
        EXPECT_FALSE(view.ease_counter_step());
        EXPECT_NEAR(view.counters.shown_word_count, value, 1e-6);
    }
    EXPECT_TRUE(view.ease_counter_step()); // snaps to 97 without passing it
    EXPECT_EQ(view.counters.shown_word_count, 97.0);

    view.counters.counter_animating = true;
    view.counters.word_count = 1;
    view.counters.shown_word_count = 0;
    view.ease_counter_step();
    EXPECT_NEAR(view.counters.shown_word_count, 0.52, 1e-9);
    view.ease_counter_step();
    EXPECT_EQ(view.counters.shown_word_count, 1.0);
}

TEST_F(Loops, TheRunningEasingFollowsANewTotal)
{
    add_note("un deux", "");
    Tesmora& view = open_view();
    add_note("trois quatre cinq", "six");
    view.poll_tick();
    ASSERT_TRUE(view.counters.counter_animating);
    add_note("sept", "");
    view.poll_tick(); // a second rise while easing starts no second easing
    const uint64_t target = view.counters.word_count;
    QElapsedTimer clock;
    clock.start();
    while (view.counters.counter_animating && clock.elapsed() < 3000)
        QTest::qWait(16);
    EXPECT_FALSE(view.counters.counter_animating);
    EXPECT_EQ(view.counters.shown_word_count, static_cast<double>(target));
}

TEST_F(Loops, AutosaveWaitsForHalfASecondWithoutTyping)
{
    const records::Note note = add_note("Titre", "");
    Tesmora& view = open_view();
    view.open_note(note.id);
    auto stored_body = [&] {
        auto loaded = other().get_note(note.id);
        return loaded && *loaded ? (*loaded)->body : std::string("?");
    };
    // Each edit comes 200 ms after the one before; on a loaded machine a wait can run long, and
    // only a pause shorter than the debounce may be asked to have saved nothing yet.
    QElapsedTimer since_edit;
    bool paused_too_long = false;
    for (const char* text : {"a", "ab", "abc"}) {
        if (since_edit.isValid() && since_edit.elapsed() >= 450) paused_too_long = true;
        view.inputs.body_editor->setPlainText(text);
        since_edit.start();
        QTest::qWait(200);
    }
    const std::string while_typing = stored_body();
    if (!paused_too_long && since_edit.elapsed() < 450) {
        EXPECT_EQ(while_typing, ""); // still typing
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored_body() == "abc"; }, 5000));
    // The write's outcome reaches the window a turn of its event loop after the store has it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.editing.dirty; }, 5000));
}

TEST_F(Loops, OpeningANoteIsNoEdit)
{
    const records::Note note = add_note("Titre", "corps");
    Tesmora& view = open_view();
    const uint64_t generation = view.editing.edit_generation;
    view.open_note(note.id);
    EXPECT_FALSE(view.editing.dirty);
    EXPECT_EQ(view.editing.edit_generation, generation);
    view.inputs.title_input->setText("Titre changé");
    EXPECT_TRUE(view.editing.dirty);
}

TEST_F(Loops, ReloadRecountsANoteRewrittenInPlace)
{
    const records::Note note = add_note("Titre", "un deux trois\n- [ ] tâche");
    Tesmora& view = open_view();
    const uint64_t words = view.counters.word_count;
    ASSERT_EQ(view.counters.tasks_total, 1u);
    // Same length, same modified time (a note put as it came, as sync and import put them): only
    // the text tells.
    records::Note rewritten = note;
    rewritten.body = "un deux-trois\n- [ ] tâche";
    ASSERT_TRUE(other().put_note(rewritten));
    view.poll_tick();
    EXPECT_EQ(view.counters.word_count, words - 1);
    rewritten.body = "un deux-trois\n- [x] tâche";
    ASSERT_TRUE(other().put_note(rewritten));
    view.poll_tick();
    EXPECT_EQ(view.counters.tasks_done, 1u);
    // A note that leaves the list leaves the totals.
    ASSERT_TRUE(other().trash_note(note.id));
    view.poll_tick();
    EXPECT_EQ(view.counters.tasks_total, 0u);
}

TEST_F(Loops, ReloadReadsThePointsOfTheNotesThatHaveSome)
{
    const records::Note with = add_note("Avec", "rdv demain");
    const records::Note without = add_note("Sans", "");
    const std::vector<records::Point> points = {{"Appeler Paul", "2026-12-16", "a_faire"}};
    ASSERT_TRUE(other().save_ai_points(with.id, "empreinte", points));
    Tesmora& view = open_view();
    // A note without points takes no room in the map: a hundred thousand of them would.
    ASSERT_EQ(view.lists().ai_points_by_note().size(), 1u);
    EXPECT_EQ(view.lists().ai_points_by_note().at(with.id), points);
    EXPECT_FALSE(view.lists().ai_points_by_note().contains(without.id));
    // Their points gone, the note leaves the map at the next reload.
    ASSERT_TRUE(other().save_ai_points(with.id, "empreinte", {}));
    view.poll_tick();
    EXPECT_FALSE(view.lists().ai_points_by_note().contains(with.id));
}

namespace {

// What the lists hold, as comparable values.
struct Lists
{
    std::vector<records::ListedNote> notes; // in list order
    std::vector<records::TagCount> tags;
    std::vector<FolderCount> folders;
    std::vector<std::string> with_points;
    uint64_t words = 0, tasks = 0, done = 0;
    std::size_t rail_notes = 0, rail_photos = 0, rail_trash = 0;

    bool operator==(const Lists&) const = default;
};

Lists lists_of(const Tesmora& view)
{
    Lists out;
    out.notes = view.lists().notes();
    out.tags = *view.lists().known_tags();
    out.folders = view.lists().folder_counts();
    for (const auto& [id, points] : view.lists().ai_points_by_note())
        out.with_points.push_back(id);
    out.words = view.counters.word_count;
    out.tasks = view.counters.tasks_total;
    out.done = view.counters.tasks_done;
    out.rail_notes = view.lists().rail_counts().notes;
    out.rail_photos = view.lists().rail_counts().photos;
    out.rail_trash = view.lists().rail_counts().trash;
    return out;
}

} // namespace

TEST_F(Loops, AOneNoteRefreshGivesTheListsOfAWholeReload)
{
    records::Note pinned = add_note("Épinglée", "#projet\n- [ ] appeler", "travail/a");
    pinned.pinned = true;
    ASSERT_TRUE(other().save_note(pinned));
    const records::Note courses = add_note("Courses", "#maison #projet\n- [ ] pain\n- [ ] lait", "maison");
    add_note("Autre", "#lecture rien", "travail/b");
    Tesmora& view = open_view();

    auto expect_same_as_reload = [&](const char* step) {
        const Lists refreshed = lists_of(view);
        view.reload();
        EXPECT_EQ(refreshed, lists_of(view)) << step;
    };
    view.toggle_task(courses.id, 2); // the ticked note moves up, under the pinned one
    expect_same_as_reload("tick");
    ASSERT_GE(view.lists().notes().size(), 2u);
    EXPECT_EQ(view.lists().notes()[1].id, courses.id);

    view.mark_all_tasks_done(pinned.id);
    expect_same_as_reload("mark all");
    ASSERT_TRUE(view.add_task("acheter #jardin")); // a new tasks note, with a new tag
    expect_same_as_reload("new tasks note");
    ASSERT_TRUE(view.add_task("arroser"));
    expect_same_as_reload("tasks note again");
}

TEST_F(Loops, AOneNoteRefreshStillSeesWhatAnotherConnectionWrote)
{
    const records::Note courses = add_note("Courses", "- [ ] pain");
    Tesmora& view = open_view();
    const records::Note elsewhere = add_note("Ailleurs", "écrit par un autre processus");
    view.toggle_task(courses.id, 0);
    EXPECT_TRUE(std::any_of(view.lists().notes().begin(), view.lists().notes().end(),
                            [&](const records::ListedNote& n) { return n.id == elsewhere.id; }));
}

TEST_F(Loops, SavingTheOpenNoteDoesNotHideAWriteFromAnotherConnection)
{
    const records::Note note = add_note("Titre", "corps");
    Tesmora& view = open_view();
    view.open_note(note.id);
    const records::Note elsewhere = add_note("Ailleurs", "écrit entre deux tics");
    view.inputs.body_editor->setPlainText("ma frappe");
    ASSERT_TRUE(view.save_open_note());
    view.poll_tick();
    EXPECT_TRUE(std::any_of(view.lists().notes().begin(), view.lists().notes().end(),
                            [&](const records::ListedNote& n) { return n.id == elsewhere.id; }));
}
