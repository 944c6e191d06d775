// The deadlines tab: its groups and running numbers, the checkbox and the row clicks, and the
// button that searches the recent notes, driven by element id over a real store.
#include "ui_deadlines/deadlines_fixture.h"

#include "remember/point_marks.h"
#include "secrets/digest.h"
#include "ui/accessible_tree.h"
#include "ui_notes/language_guard.h"

#include <gmock/gmock.h>

namespace tesmora::ui::app::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class DeadlinesTabTest : public DeadlinesTest
{
protected:
    // "Maison": a task due tomorrow, a done one and an undated one. "Travail" (newer, so listed
    // first): a remembered point due yesterday and an undated one.
    void add_two_notes()
    {
        maison = add_note("Maison", "- [ ] appeler demain\n- [x] payer le loyer\n- [ ] ranger");
        travail = add_note("Travail", "Rendre le rapport et relire la note de Paul");
        store_points(travail,
                     {{"Rendre le rapport", iso_in_days(-1), "a_faire"}, {"Relire", "", "a_retenir"}});
    }

    records::Note maison, travail;
};

TEST_F(DeadlinesTabTest, RowsOfTaskLinesAndPointsStandInTheirGroupsNumberedInDisplayOrder)
{
    add_two_notes();
    open_due_tab();

    EXPECT_THAT(shown_texts(), ElementsAre("EN RETARD", "1", "Rendre le rapport", "📅 hier", "Travail", //
                                           "DEMAIN", "1", "appeler demain", "📅 demain", "Maison",      //
                                           "SANS DATE", "2", "Relire", "Travail", "ranger", "Maison",  //
                                           "FAIT", "1", "payer le loyer", "Maison"));
    for (std::size_t n = 0; n < 5; ++n) {
        EXPECT_NE(element(fmt::format("echeance{}", n).c_str()), nullptr) << n;
        EXPECT_NE(element(fmt::format("echeance-case{}", n).c_str()), nullptr) << n;
    }
    EXPECT_EQ(element("echeance5"), nullptr);
    EXPECT_EQ(checkbox_icon(3), "square");
    EXPECT_EQ(checkbox_icon(4), "square-check");
    // The sparkle marks the rows of remembered points only.
    auto sparkles = [&](std::size_t n) {
        int found = 0;
        for (auto* icon : element(fmt::format("echeance{}", n).c_str())->findChildren<theme::IconView*>())
            found += icon->name() == QStringLiteral("tesmora-etincelles");
        return found;
    };
    EXPECT_EQ(sparkles(0), 1);
    EXPECT_EQ(sparkles(1), 0);
    // Without a key there is nothing to ask the model with.
    EXPECT_EQ(element("analyser-tout"), nullptr);
}

TEST_F(DeadlinesTabTest, EachCheckBoxSaysWhichItemItTicksAndWhetherItIsDone)
{
    add_two_notes();
    Tesmora& v = open_due_tab();
    struct Case
    {
        const char* lang;
        std::vector<std::pair<QString, bool>> boxes; // name and checked state, in display order
    };
    const Case cases[] = {
        {"fr",
         {{"Marquer fait «\u00a0Rendre le rapport\u00a0»", false},
          {"Marquer fait «\u00a0appeler demain\u00a0»", false},
          {"Marquer fait «\u00a0Relire\u00a0»", false},
          {"Marquer fait «\u00a0ranger\u00a0»", false},
          {"Marquer à faire «\u00a0payer le loyer\u00a0»", true}}},
        {"en",
         {{"Mark done “Rendre le rapport”", false},
          {"Mark done “appeler demain”", false},
          {"Mark done “Relire”", false},
          {"Mark done “ranger”", false},
          {"Mark to do “payer le loyer”", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        tesmora::ui::testing::LanguageGuard language(c.lang);
        v.render();
        settle();
        for (std::size_t n = 0; n < c.boxes.size(); ++n) {
            QWidget* check = element(fmt::format("echeance-case{}", n).c_str());
            ASSERT_NE(check, nullptr) << n;
            QAccessibleInterface* box = tesmora::ui::testing::accessible(*check);
            EXPECT_EQ(box->role(), QAccessible::CheckBox) << n;
            EXPECT_EQ(box->text(QAccessible::Name), c.boxes[n].first) << n;
            EXPECT_TRUE(box->state().checkable) << n;
            EXPECT_EQ(box->state().checked, c.boxes[n].second) << n;
        }
    }
}

TEST_F(DeadlinesTabTest, ANoteTitledByAConfirmedPasswordShowsItMasked)
{
    records::Note note = records::Note::create("", "mot de passe : Zk8#qLm2vP\n- [ ] changer demain", "");
    note.secrets.yes = {secrets::short_digest("Zk8#qLm2vP")};
    ASSERT_TRUE(other().save_note(note));
    open_due_tab();
    EXPECT_THAT(shown_texts(),
                ElementsAre("DEMAIN", "1", "changer demain", "📅 demain", "mot de passe : ••••••••"));
}

TEST_F(DeadlinesTabTest, WithNothingDueOnlyTheHintIsShown)
{
    add_note("Idées", "rien à faire ici");
    Tesmora& v = open_due_tab();
    QWidget* hint = element("echeances-vide");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(element("echeance0"), nullptr);

    // A key of spaces is no key; a real one brings the button under the hint at the next frame.
    ASSERT_TRUE(other().meta_set("claude_api_key", "   "));
    v.notify();
    settle();
    EXPECT_EQ(element("analyser-tout"), nullptr);
    ASSERT_TRUE(other().meta_set("claude_api_key", "sk-test"));
    v.notify();
    settle();
    ASSERT_NE(element("analyser-tout"), nullptr);
    EXPECT_THAT(shown_texts(), ElementsAre(::testing::StartsWith("Rien d'échu."),
                                           "Chercher les échéances dans mes notes récentes"));
}

TEST_F(DeadlinesTabTest, TickingATaskRowStoresTheLineAndMovesTheRowToDone)
{
    add_two_notes();
    Tesmora& v = open_due_tab();
    ASSERT_EQ(row_text(1), "appeler demain");
    click("echeance-case1");

    EXPECT_EQ(stored_body(maison.id), "- [x] appeler demain\n- [x] payer le loyer\n- [ ] ranger");
    // The click stopped at the checkbox: no note was opened, the tab is still shown.
    EXPECT_FALSE(v.editing.open_note_id);
    EXPECT_TRUE(v.shown.due_tab);
    // Rows: overdue 0, undated 1 and 2, done 3 and 4 (the dated one first, as in every group).
    ASSERT_TRUE(row_shows(3, "appeler demain"));
    EXPECT_EQ(row_text(4), "payer le loyer");
    EXPECT_EQ(checkbox_icon(3), "square-check");

    // And back.
    click("echeance-case3");
    EXPECT_EQ(stored_body(maison.id), "- [ ] appeler demain\n- [x] payer le loyer\n- [ ] ranger");
    EXPECT_TRUE(row_shows(1, "appeler demain"));
}

TEST_F(DeadlinesTabTest, TickingAPointMarksItDoneAndTickingItAgainRemovesTheMark)
{
    add_two_notes();
    open_due_tab();
    const std::string key = remember::point_mark_key(travail.id, "Rendre le rapport");
    ASSERT_EQ(row_text(0), "Rendre le rapport");
    click("echeance-case0");
    EXPECT_EQ(stored_mark(key), "fait");
    // Done rows come last: after the tomorrow row and the two undated ones.
    ASSERT_TRUE(row_shows(3, "Rendre le rapport"));
    EXPECT_EQ(checkbox_icon(3), "square-check");

    click("echeance-case3");
    EXPECT_EQ(stored_mark(key), std::nullopt);
    EXPECT_TRUE(row_shows(0, "Rendre le rapport"));
    EXPECT_EQ(checkbox_icon(0), "square");
}

TEST_F(DeadlinesTabTest, AMarkThatCouldNotBeStoredIsNotShownAsDone)
{
    add_two_notes();
    open_due_tab();
    break_mark_writes();
    click("echeance-case0");
    EXPECT_EQ(stored_mark(remember::point_mark_key(travail.id, "Rendre le rapport")), std::nullopt);
    settle();
    EXPECT_EQ(row_text(0), "Rendre le rapport");
    EXPECT_EQ(checkbox_icon(0), "square");
    EXPECT_THAT(shown_texts(), ::testing::Contains("EN RETARD"));
}

TEST_F(DeadlinesTabTest, ClickingARowOpensItsNoteAndKeepsTheTab)
{
    add_two_notes();
    Tesmora& v = open_due_tab();
    click("echeance1");
    ASSERT_TRUE(v.editing.open_note_id);
    EXPECT_EQ(*v.editing.open_note_id, maison.id);
    EXPECT_EQ(v.shown.view, lists::View::Notes);
    EXPECT_TRUE(v.shown.due_tab);
    QWidget* tab = element("echeances");
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->isVisible());
    // Opening the note changed none of the rows' data: the same row widgets are still there.
    QPointer<QWidget> row = element("echeance1");
    v.render();
    settle();
    EXPECT_TRUE(row);
    EXPECT_EQ(row.data(), element("echeance1"));
}

TEST_F(DeadlinesTabTest, AFrameThatChangesNothingKeepsTheRowsAndAChangeMakesOnlyTheRowsThatCame)
{
    add_two_notes();
    Tesmora& v = open_due_tab();
    QPointer<QWidget> first = element("echeance0");
    ASSERT_TRUE(first);
    v.poll_tick();
    v.render();
    settle();
    EXPECT_EQ(first.data(), element("echeance0"));

    // A note written by another process shows up after the tick notices it, above the others.
    add_note("Banque", "- [ ] virement 2020-01-01");
    // The check below says what the row shows when the wait runs out.
    (void)QTest::qWaitFor(
        [&] {
            v.poll_tick();
            return row_text(0) == "virement 2020-01-01";
        },
        5000);
    EXPECT_EQ(row_text(0), "virement 2020-01-01");
    // The row that moved down keeps its widget under its new number, checkbox included, and is
    // drawn below the new one; every row stands below the one numbered before it.
    ASSERT_TRUE(first);
    EXPECT_EQ(first.data(), element("echeance1"));
    EXPECT_EQ(row_text(1), "Rendre le rapport");
    ASSERT_NE(element("echeance-case1"), nullptr);
    EXPECT_EQ(element("echeance-case1")->parentWidget(), first.data());
    QWidget* tab = element("echeances");
    for (std::size_t n = 0; n + 1 < 6; ++n) {
        QWidget* above = element(fmt::format("echeance{}", n).c_str());
        QWidget* below = element(fmt::format("echeance{}", n + 1).c_str());
        ASSERT_TRUE(above && below) << n;
        EXPECT_LT(above->mapTo(tab, QPoint()).y(), below->mapTo(tab, QPoint()).y()) << n;
    }
    EXPECT_EQ(element("echeance6"), nullptr);
    // Its checkbox acts on the row it shows.
    click("echeance-case1");
    EXPECT_EQ(stored_mark(remember::point_mark_key(travail.id, "Rendre le rapport")), "fait");
}

} // namespace
} // namespace tesmora::ui::app::testing
