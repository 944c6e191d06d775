// When the root view asks the model about the open note: after its wait, dropped for a newer
// request, unsaved edits or an unchanged text, and without effect once the view is gone. The model
// is the local stand-in; the wait is shortened through the view's own field except where its
// length is tested.
#include "ui_deadlines/deadlines_fixture.h"

#include "ui/body/body_editor.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <gmock/gmock.h>

namespace tesmora::ui::app::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

constexpr auto SHORT_WAIT = 150ms;

const records::Point APPELER{"Appeler Paul", "", "a_faire"};

class AnalysisTest : public DeadlinesTest
{
protected:
    void SetUp() override
    {
        DeadlinesTest::SetUp();
        api.reply_text(points_answer({APPELER}));
    }

    Tesmora& open_with_key(std::chrono::milliseconds wait = SHORT_WAIT)
    {
        EXPECT_TRUE(other().meta_set("claude_api_key", "sk-test"));
        Tesmora& v = open_local_view();
        v.ai.analysis_delay = wait;
        return v;
    }

    // Long enough for any analysis scheduled before it to have asked: several waits, and a frame.
    void let_pending_analyses_run() { QTest::qWait(static_cast<int>(SHORT_WAIT.count()) * 4 + 300); }

    static bool asked_about(const remember_test::RecordedRequest& request, const std::string& text)
    {
        return request.body.find(text) != std::string::npos;
    }
};

TEST_F(AnalysisTest, OpeningANoteAsksOnceAfterTheWaitAndFillsItsPoints)
{
    const records::Note note = add_note("Paul", "Appeler Paul demain matin sans faute");
    Tesmora& v = open_with_key(remember::analysis_delay);
    EXPECT_EQ(v.ai.analysis_delay, 4000ms); // the default wait
    v.open_note(note.id);
    // Nothing is asked while the wait runs, and the window is not held meanwhile.
    QTest::qWait(1000);
    EXPECT_EQ(api.request_count(), 0u);
    ASSERT_TRUE(wait_for_requests(1));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return v.lists().ai_points_by_note().contains(note.id) && !v.ai.ai_in_flight.contains(note.id);
        },
        GENEROUS_MS));
    EXPECT_EQ(v.lists().ai_points_by_note().at(note.id), std::vector<records::Point>{APPELER});
    EXPECT_FALSE(v.ai.ai_error);
    EXPECT_TRUE(asked_about(api.requests()[0], "Appeler Paul demain matin"));
    EXPECT_EQ(api.requests()[0].header("x-api-key"), "sk-test");
}

TEST_F(AnalysisTest, WithoutAKeyNothingIsScheduled)
{
    const records::Note note = add_note("Paul", "Appeler Paul demain matin sans faute");
    ASSERT_TRUE(other().meta_set("claude_api_key", " \t"));
    Tesmora& v = open_local_view();
    v.ai.analysis_delay = SHORT_WAIT;
    const uint64_t counter = v.ai.ai_request_counter;
    v.open_note(note.id);
    let_pending_analyses_run();
    EXPECT_EQ(v.ai.ai_request_counter, counter);
    EXPECT_EQ(api.request_count(), 0u);
}

TEST_F(AnalysisTest, ThreeNotesOpenedWithinTheWaitAnalyseOnlyTheLast)
{
    const records::Note a = add_note("A", "Premier texte assez long pour demander");
    const records::Note b = add_note("B", "Deuxième texte assez long pour demander");
    const records::Note c = add_note("C", "Troisième texte assez long pour demander");
    Tesmora& v = open_with_key();
    v.open_note(a.id);
    v.open_note(b.id);
    v.open_note(c.id);
    ASSERT_TRUE(wait_for_requests(1));
    let_pending_analyses_run();
    ASSERT_EQ(api.request_count(), 1u);
    EXPECT_TRUE(asked_about(api.requests()[0], "Troisième texte"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return v.lists().ai_points_by_note().contains(c.id); }, GENEROUS_MS));
}

TEST_F(AnalysisTest, UnsavedEditsAtTheEndOfTheWaitDropItAndTheSaveAsksAgain)
{
    const records::Note note = add_note("Paul", "Appeler Paul demain matin sans faute");
    Tesmora& v = open_with_key();
    v.open_note(note.id);
    // Typing right away: the wait ends before the autosave, with the edit unsaved.
    body::as_body(v.inputs.body_editor).set_text("Appeler Paul demain matin sans faute, et Marie");
    ASSERT_TRUE(v.editing.dirty);
    ASSERT_TRUE(wait_for_requests(1));
    let_pending_analyses_run();
    // Only the saved text was asked about.
    ASSERT_EQ(api.request_count(), 1u);
    EXPECT_TRUE(asked_about(api.requests()[0], "et Marie"));
}

TEST_F(AnalysisTest, AnUnchangedTextIsNeverAskedAboutTwice)
{
    const records::Note note = add_note("Paul", "Appeler Paul demain matin sans faute");
    const records::Note other_note = add_note("Autre", "Rien de spécial dans cette note");
    store_points(other_note, {});
    Tesmora& v = open_with_key();
    // The model is slow: the same note is asked for again while its analysis runs.
    api.delay(800ms);
    v.open_note(note.id);
    ASSERT_TRUE(wait_for_requests(1));
    ASSERT_TRUE(v.ai.ai_in_flight.contains(note.id));
    v.request_note_analysis();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return v.lists().ai_points_by_note().contains(note.id) && v.ai.ai_in_flight.empty(); },
        GENEROUS_MS));

    // Once it is done, opening the note again finds its points stored for this very text.
    api.delay(0ms);
    v.open_note(other_note.id);
    v.ai.ai_error = "précédente";
    v.open_note(note.id);
    // A successful analysis, even one that asks nothing, clears the last error.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.ai.ai_error; }, GENEROUS_MS));
    let_pending_analyses_run();
    EXPECT_EQ(api.request_count(), 1u);
}

TEST_F(AnalysisTest, AFailedAnalysisKeepsThePointsAndSaysWhy)
{
    const records::Note note = add_note("Paul", "Appeler Paul demain matin sans faute");
    store_points(note, {{"Ancien point", "", "a_faire"}});
    // The stored points belong to another text, so the open note is asked about.
    records::Note changed = note;
    changed.body += " ni retard";
    ASSERT_TRUE(other().save_note(changed));
    api.reply(500, R"({"type":"error","error":{"type":"api_error","message":"en panne"}})");
    Tesmora& v = open_with_key();
    v.open_note(note.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.ai.ai_error.has_value(); }, GENEROUS_MS));
    EXPECT_THAT(*v.ai.ai_error, HasSubstr("500"));
    EXPECT_TRUE(v.ai.ai_in_flight.empty());
    EXPECT_EQ(v.lists().ai_points_by_note().at(note.id),
              (std::vector<records::Point>{{"Ancien point", "", "a_faire"}}));
}

TEST_F(AnalysisTest, SavingTheKeyAnalysesTheOpenNote)
{
    const records::Note note = add_note("Paul", "Appeler Paul demain matin sans faute");
    Tesmora& v = open_local_view();
    v.ai.analysis_delay = SHORT_WAIT;
    v.open_note(note.id);
    v.inputs.api_key_input->setText("  sk-neuve  ");
    v.on_save_api_key();
    ASSERT_TRUE(wait_for_requests(1));
    EXPECT_EQ(api.requests()[0].header("x-api-key"), "sk-neuve");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return v.lists().ai_points_by_note().contains(note.id); }, GENEROUS_MS));

    // Removing the key schedules nothing.
    const uint64_t counter = v.ai.ai_request_counter;
    v.inputs.api_key_input->setText("");
    v.on_save_api_key();
    EXPECT_EQ(v.ai.ai_request_counter, counter);
}

TEST_F(AnalysisTest, AViewClosedDuringTheWaitAsksNothing)
{
    const records::Note note = add_note("Paul", "Appeler Paul demain matin sans faute");
    Tesmora& v = open_with_key();
    v.open_note(note.id);
    close_view();
    let_pending_analyses_run();
    EXPECT_EQ(api.request_count(), 0u);
}

TEST_F(AnalysisTest, AViewClosedWhileTheJobRunsDropsItsResult)
{
    const records::Note note = add_note("Paul", "Appeler Paul demain matin sans faute");
    Tesmora& v = open_with_key();
    api.delay(500ms);
    v.open_note(note.id);
    ASSERT_TRUE(wait_for_requests(1));
    close_view();
    // The job still ends on its own connection and stores what it was told; nothing else happens.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto points = other().ai_points(note.id);
            return points && !points->empty();
        },
        GENEROUS_MS));
    QTest::qWait(200);
    EXPECT_EQ(api.request_count(), 1u);
}

} // namespace
} // namespace tesmora::ui::app::testing
