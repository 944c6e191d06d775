#include "remember/ai_panel.h"
#include "remember/point_marks.h"
#include "remember_test_support.h"
#include "secrets/digest.h"

namespace {

using tesmora::records::Point;
using tesmora::remember::AiButtonState;
using tesmora::remember::point_is_visible;
using tesmora::remember::point_mark_key;
using tesmora::remember::PointMarks;

constexpr int64_t now = 1'773'223'200'000;

TEST(PointMarks, TheKeyIsTheNoteAndTheDigestOfTheText)
{
    EXPECT_EQ(point_mark_key("n1", "Appeler Paul"), "n1|" + tesmora::secrets::short_digest("Appeler Paul"));
    EXPECT_EQ(point_mark_key("n1", "Appeler Paul").size(), 3u + 16u);
}

TEST(PointMarks, OnlyDoneAndARunningSnoozeHideAPoint)
{
    const Point p{"Appeler Paul", "", "a_faire"};
    const std::string key = point_mark_key("n", p.texte);
    const std::vector<std::pair<std::string, bool>> cases{
        {"fait", false},
        {"Fait", true},
        {"fait ", true},
        {"plus_tard:" + std::to_string(now + 60'000), false},
        {"plus_tard:" + std::to_string(now), true},
        {"plus_tard:" + std::to_string(now - 60'000), true},
        {"plus_tard:", true},
        {"plus_tard:abc", true},
        {"plus_tard:+", true},
        {"plus_tard:99999999999999999999", true},
        {"plus_tard:-5", true},
        {"plus_tard:+" + std::to_string(now + 1), false},
        {"plus_tard", true},
    };
    EXPECT_TRUE(point_is_visible("n", p, {}, now));
    for (const auto& [state, visible] : cases) {
        EXPECT_EQ(point_is_visible("n", p, PointMarks{{key, state}}, now), visible) << state;
    }
    // A mark of another note does not touch this one.
    EXPECT_TRUE(point_is_visible("n", p, PointMarks{{point_mark_key("m", p.texte), "fait"}}, now));
}

TEST(PointMarks, TheSnoozeEndsThreeHoursFromNow)
{
    // 2026-03-11 10:00:00.000 UTC snoozes until 13:00:00.000 UTC.
    EXPECT_EQ(tesmora::remember::stored_mark_state("plus_tard", now), "plus_tard:1773234000000");
    EXPECT_EQ(tesmora::remember::stored_mark_state("fait", now), "fait");
    EXPECT_EQ(tesmora::remember::stored_mark_state(std::nullopt, now), std::nullopt);
}

class AiPanel : public remember_test::StoreFixture
{
};

TEST_F(AiPanel, MarkingOnePointHidesEveryPointOfTheSameText)
{
    const tesmora::remember::PointsByNote points{{"n",
                                                  {{"Appeler Paul", "", "a_faire"},
                                                   {"Acheter du pain", "", "a_faire"},
                                                   {"Appeler Paul", "", "suivi"}}}};
    ASSERT_TRUE(tesmora::remember::mark_point(*store, point_mark_key("n", "Appeler Paul"), "fait", now));
    EXPECT_EQ(tesmora::remember::panel_points(*store, points, "n", now),
              (std::vector<Point>{{"Acheter du pain", "", "a_faire"}}));
    EXPECT_TRUE(tesmora::remember::panel_points(*store, points, "absent", now).empty());

    ASSERT_TRUE(
        tesmora::remember::mark_point(*store, point_mark_key("n", "Acheter du pain"), "plus_tard", now));
    EXPECT_TRUE(tesmora::remember::panel_points(*store, points, "n", now).empty());
    EXPECT_EQ(tesmora::remember::panel_points(*store, points, "n", now + 10'800'000).size(), 1u);

    // Unticking removes the mark.
    ASSERT_TRUE(
        tesmora::remember::mark_point(*store, point_mark_key("n", "Appeler Paul"), std::nullopt, now));
    EXPECT_EQ(tesmora::remember::panel_points(*store, points, "n", now).size(), 2u);
}

TEST_F(AiPanel, TickingADonePointRowRemovesTheMarkWhicheverScreenSetIt)
{
    const std::string key = point_mark_key("n", "Appeler Paul");
    ASSERT_TRUE(tesmora::remember::mark_point(*store, key, "fait", now));
    ASSERT_TRUE(tesmora::remember::check_due_point(*store, key, true, now));
    EXPECT_FALSE(store->point_marks().value().contains(key));
    ASSERT_TRUE(tesmora::remember::check_due_point(*store, key, false, now));
    EXPECT_EQ(store->point_marks().value().at(key), "fait");
}

TEST_F(AiPanel, AMarkThatCannotBeWrittenIsReportedAndNotShownAsDone)
{
    const tesmora::remember::PointsByNote points{{"n", {{"Appeler Paul", "", "a_faire"}}}};
    drop_table("point_marks");
    EXPECT_FALSE(
        tesmora::remember::mark_point(*store, point_mark_key("n", "Appeler Paul"), "fait", now).has_value());
    // Marks that cannot be read count as none: the point still shows.
    EXPECT_EQ(tesmora::remember::panel_points(*store, points, "n", now).size(), 1u);
}

TEST(AiButton, GlowsUntilTheCurrentSignatureHasBeenSeen)
{
    const std::vector<Point> one{{"Appeler Paul", "", "a_faire"}};
    std::vector<Point> two = one;
    two.push_back({"Acheter du pain", "", "a_faire"});
    std::set<std::string> seen;
    bool open = false;

    EXPECT_EQ(tesmora::remember::ai_button_state("n", {}, {}, seen), AiButtonState::Hidden);
    EXPECT_EQ(tesmora::remember::ai_button_state("n", {}, {"n"}, seen), AiButtonState::Busy);
    EXPECT_EQ(tesmora::remember::ai_button_state("n", one, {"n"}, seen), AiButtonState::Busy);
    EXPECT_EQ(tesmora::remember::ai_button_state("n", one, {"photo:n", "*"}, seen), AiButtonState::Glowing);

    const std::string signature = tesmora::remember::hint_signature("n", one);
    EXPECT_EQ(signature, "n|" + tesmora::secrets::short_digest("Appeler Paul"));
    EXPECT_EQ(tesmora::remember::hint_signature("n", two),
              "n|" + tesmora::secrets::short_digest("Appeler Paul\nAcheter du pain"));

    tesmora::remember::toggle_ai_panel(open, seen, signature);
    EXPECT_TRUE(open);
    tesmora::remember::toggle_ai_panel(open, seen, signature);
    EXPECT_FALSE(open);
    EXPECT_EQ(seen, std::set<std::string>{signature});
    EXPECT_EQ(tesmora::remember::ai_button_state("n", one, {}, seen), AiButtonState::Quiet);
    EXPECT_EQ(tesmora::remember::ai_button_state("n", two, {}, seen), AiButtonState::Glowing);

    EXPECT_EQ(tesmora::remember::sparkle_opacity(AiButtonState::Quiet), 0.95f);
    EXPECT_EQ(tesmora::remember::sparkle_opacity(AiButtonState::Glowing), 1.0f);
    EXPECT_EQ(tesmora::remember::sparkle_opacity(AiButtonState::Busy), 1.0f);
}

TEST(PointKindLabel, NamesTheFourKindsAndTreatsAnyOtherAsAToDo)
{
    EXPECT_EQ(tesmora::remember::point_kind_label("a_retenir", false), "💡 À retenir :");
    EXPECT_EQ(tesmora::remember::point_kind_label("a_retenir", true), "💡 Keep in mind:");
    EXPECT_EQ(tesmora::remember::point_kind_label("rendez_vous", false), "📌 Rendez-vous :");
    EXPECT_EQ(tesmora::remember::point_kind_label("rendez_vous", true), "📌 Appointment:");
    EXPECT_EQ(tesmora::remember::point_kind_label("suivi", false), "⏳ Suivi :");
    EXPECT_EQ(tesmora::remember::point_kind_label("suivi", true), "⏳ Follow-up:");
    for (const char* genre : {"a_faire", "", "rendez-vous", "A_RETENIR"}) {
        EXPECT_EQ(tesmora::remember::point_kind_label(genre, false), "✅ À faire :") << genre;
        EXPECT_EQ(tesmora::remember::point_kind_label(genre, true), "✅ To do:") << genre;
    }
}

} // namespace
