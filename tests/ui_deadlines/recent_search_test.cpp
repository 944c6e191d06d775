// The deadlines tab's button that asks the model about the recent notes: the search runs away from
// the window, says how many notes it analysed or why it failed, takes no second click while it
// runs, and ends without effect once the view is gone.
#include "ui_deadlines/deadlines_fixture.h"

#include <QSignalSpy>

#include <gmock/gmock.h>

namespace tesmora::ui::app::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

class RecentSearchTest : public DeadlinesTest
{
protected:
    void add_three_notes()
    {
        for (const char* text : {"Payer la facture de gaz vendredi", "Réserver le train pour Lyon",
                                 "Acheter un cadeau pour Léa"})
            notes_.push_back(add_note("", text));
    }
    std::vector<records::Note> notes_;
};

TEST_F(RecentSearchTest, TheButtonSearchesTheRecentNotesAndShowsHowManyWereAnalysed)
{
    add_three_notes();
    api.reply_text(points_answer({{"Payer la facture", iso_in_days(2), "a_faire"}}));
    api.delay(400ms);
    ASSERT_TRUE(other().meta_set("claude_api_key", "sk-test"));
    Tesmora& v = open_due_tab();
    click("analyser-tout");
    ASSERT_TRUE(v.ai.ai_in_flight.contains("*"));
    // While it runs the button says so and takes no click.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ::testing::Value(shown_texts(), ::testing::Contains("Claude lit tes notes…")); }, 5000));
    {
        QSignalSpy clicks(element<tesmora::ui::kit::Box>("analyser-tout"), &tesmora::ui::kit::Box::clicked);
        click("analyser-tout");
        EXPECT_EQ(clicks.count(), 0);
    }

    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.ai.ai_in_flight.contains("*"); }, GENEROUS_MS));
    ASSERT_TRUE(v.message.toast);
    EXPECT_EQ(*v.message.toast, "3 note(s) analysée(s)");
    EXPECT_EQ(api.request_count(), 3u);
    // The reload shows the new points in the tab, and the button is back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row_text(2) == "Payer la facture"; }, 5000));
    EXPECT_THAT(shown_texts(), ::testing::Contains("Chercher les échéances dans mes notes récentes"));
    EXPECT_EQ(v.lists().ai_points_by_note().at(notes_[0].id).size(), 1u);

    // A second search finds every text unchanged: no request, and the count 0.
    v.message.toast.reset();
    click("analyser-tout");
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.message.toast.has_value(); }, GENEROUS_MS));
    EXPECT_EQ(*v.message.toast, "0 note(s) analysée(s)");
    EXPECT_EQ(api.request_count(), 3u);
}

TEST_F(RecentSearchTest, AFailingReplyStopsTheSearchAndIsSaidInTheToast)
{
    add_three_notes();
    api.reply(401,
              R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})");
    ASSERT_TRUE(other().meta_set("claude_api_key", "sk-test"));
    Tesmora& v = open_due_tab();
    v.message.toast.reset();
    click("analyser-tout");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.ai.ai_in_flight.contains("*"); }, GENEROUS_MS));
    ASSERT_TRUE(v.ai.ai_error);
    EXPECT_THAT(*v.ai.ai_error, HasSubstr("401"));
    ASSERT_TRUE(v.message.toast);
    EXPECT_EQ(*v.message.toast, *v.ai.ai_error);
    // The search stops at its first error.
    EXPECT_EQ(api.request_count(), 1u);
}

TEST_F(RecentSearchTest, AViewClosedDuringTheSearchDropsItsResult)
{
    add_three_notes();
    api.reply_text(points_answer({{"Payer la facture", "", "a_faire"}}));
    api.delay(300ms);
    ASSERT_TRUE(other().meta_set("claude_api_key", "sk-test"));
    open_due_tab();
    click("analyser-tout");
    ASSERT_TRUE(wait_for_requests(1));
    close_view();
    ASSERT_TRUE(wait_for_requests(3));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto points = other().ai_points(notes_[0].id);
            return points && !points->empty();
        },
        GENEROUS_MS));
    QTest::qWait(200);
}

} // namespace
} // namespace tesmora::ui::app::testing
