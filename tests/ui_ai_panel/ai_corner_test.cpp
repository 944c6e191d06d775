// The editor's AI corner: the sparkle button and its states, its pop, and the points panel with
// the marks of its rows, through the elements a user clicks.
#include "ui/view_fixture.h"

#include "remember/ai_panel.h"
#include "remember/point_marks.h"
#include "ui/editor/ai_button.h"
#include "ui/editor/ai_panel.h"
#include "ui/kit/ai_marks.h"
#include "ui/kit/box.h"
#include "ui/theme/palette.h"

#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QVariantAnimation>
#include <QWindow>

#include <cmath>

namespace tesmora::ui::app::testing {
namespace {

using records::Point;

// Prepares notes with stored points and reads the corner back through element names. The names
// ending in a number belong to the panel's rows, counted from 0. Points and marks go through
// other(), the fixture's second connection, so what the view writes is checked in the store and
// not in its own memory.
class AiCornerTest : public ViewTest
{
protected:
    // An empty list writes no points at all, which gives the tests a note that has none recorded.
    records::Note note_with(const std::string& title, const std::vector<Point>& points)
    {
        records::Note note = add_note(title, "Points du jour\nrappeler Paul\nenvoyer le compte rendu");
        if (!points.empty()) {
            EXPECT_TRUE(other().save_ai_points(note.id, "f", points));
        }
        return note;
    }

    // The note must be stored before this call, as the view is created here. What other() writes
    // afterwards is brought in with reload() and notify().
    Tesmora& open_on(const records::Note& note, int width = 1320)
    {
        Tesmora& v = open_view(width);
        v.open_note(note.id);
        settle();
        return v;
    }

    // False both for an element that does not exist and for one that is hidden. Tests that need to
    // tell these apart ask element() for null.
    bool shown(const QString& id)
    {
        QWidget* widget = view_->findChild<QWidget*>(id);
        return widget && widget->isVisible();
    }
    bool shown(const char* id) { return shown(QString::fromUtf8(id)); }

    // The result of the wait is dropped because the assertion repeats the check and names the
    // element. A failed ASSERT leaves this helper, not the test that called it, so the test goes
    // on to its next line.
    void wait_shown(const char* id, bool wanted = true)
    {
        (void)QTest::qWaitFor([&] { return shown(id) == wanted; }, 3000);
        ASSERT_EQ(shown(id), wanted) << id;
    }

    // Clicks the AI button once its pop is over: while popping in it starts from nothing.
    void click_button()
    {
        wait_shown("contexte-bouton");
        (void)QTest::qWaitFor(
            [&] {
                // A pop animation is named "pop-" followed by the note's id. The loop looks at all
                // of them, so the helper needs no note and also passes when there is no pop at
                // all.
                for (auto* animation : view_->findChildren<QVariantAnimation*>()) {
                    if (animation->objectName().startsWith(QStringLiteral("pop-")) &&
                        animation->state() != QAbstractAnimation::Stopped)
                        return false;
                }
                return true;
            },
            5000);
        click("contexte-bouton");
    }

    // Counts up from row 0 and stops at the first number whose two buttons are not both visible.
    // This relies on rows being numbered without gaps: after row 0 of two is marked, the one left
    // must become row 0 for the count to be 1.
    int rows()
    {
        int count = 0;
        while (shown(QStringLiteral("contexte-fait-%1").arg(count)) &&
               shown(QStringLiteral("contexte-tard-%1").arg(count)))
            ++count;
        return count;
    }

    // The texts of the panel as a reader sees them, rich text read as plain.
    QStringList panel_texts()
    {
        // An absent panel gives an empty list, so a check that a text is not there also passes
        // when the panel is closed.
        QStringList texts;
        QWidget* panel = element("contexte-boite");
        if (!panel) return texts;
        for (QLabel* label : panel->findChildren<QLabel*>()) {
            if (!label->isVisible()) continue;
            texts << (label->textFormat() == Qt::RichText
                          ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                          : label->text());
        }
        return texts;
    }

    // Null when the element is missing or is of another type, so callers assert the result before
    // they read an opacity.
    kit::SparkleIcon* sparkle(const char* id) { return dynamic_cast<kit::SparkleIcon*>(element(id)); }

    // Looks the mark up by the key made from the note's id and the point's text. Empty means that
    // no mark exists; a failed read also gives empty but is reported as a failure first.
    std::optional<std::string> mark_of(const records::Note& note, const std::string& texte)
    {
        auto marks = other().point_marks();
        EXPECT_TRUE(marks);
        if (!marks) return std::nullopt;
        auto found = marks->find(remember::point_mark_key(note.id, texte));
        if (found == marks->end()) return std::nullopt;
        return found->second;
    }
};

// The three strings are the text, the due date (empty for none) and the kind. The kind decides the
// label in front of the text: "a_faire" is shown as "À faire", "a_retenir" as "À retenir".
const std::vector<Point> two_points = {{"rappeler Paul", "", "a_faire"},
                                       {"le budget est validé", "", "a_retenir"}};

TEST_F(AiCornerTest, NoPointAndNothingRunningShowsNeitherButtonNorPanel)
{
    records::Note note = note_with("Réunion", {});
    Tesmora& v = open_on(note);
    // The state asks for an open panel, yet there is nothing to put in it. This shows that the
    // flag alone does not bring up the panel or the button.
    v.ai.ai_panel_open = true;
    v.notify();
    settle();
    // Null, not just invisible: with nothing to say, the elements are not built.
    EXPECT_EQ(element("contexte-bouton"), nullptr);
    EXPECT_EQ(element("contexte-boite"), nullptr);
    EXPECT_EQ(element("contexte-halo"), nullptr);
}

TEST_F(AiCornerTest, TwoNewPointsGlowUntilThePanelIsOpened)
{
    records::Note note = note_with("Réunion", two_points);
    Tesmora& v = open_on(note);
    wait_shown("contexte-bouton");
    // Three states are told apart by which element exists: halo and "contexte-brille" for points
    // not seen yet, "contexte-occupe" for an analysis under way, and neither for points already
    // seen.
    EXPECT_TRUE(element("contexte-halo"));
    EXPECT_TRUE(shown("contexte-brille"));
    EXPECT_FALSE(element("contexte-occupe"));
    EXPECT_FALSE(element("contexte-boite"));
    EXPECT_FALSE(v.ai.ai_panel_open);

    click_button();
    EXPECT_TRUE(v.ai.ai_panel_open);
    // The signature is worked out from the note and its visible points, so the test computes it
    // the same way and looks for it among those recorded when the panel opened.
    const std::string signature = remember::hint_signature(note.id, v.visible_points(note.id));
    EXPECT_TRUE(v.ai.ai_seen_hints.contains(signature));
    wait_shown("contexte-boite");
    EXPECT_EQ(rows(), 2);
    const QStringList texts = panel_texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("À retenir"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("✅ À faire : rappeler Paul"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("💡 À retenir : le budget est validé")));
    // Seen: accent background, the sparkle still.
    EXPECT_FALSE(element("contexte-halo"));
    EXPECT_FALSE(element("contexte-brille"));
    auto* button = element<tesmora::ui::kit::Box>("contexte-bouton");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->background(), theme::with_alpha(theme::PALETTE[15], 0.6));
    // The sparkle at rest is found through its parent button, by position and type, since the two
    // element names checked above are absent in this state.
    auto* still = button->findChild<QWidget*>();
    ASSERT_TRUE(dynamic_cast<kit::SparkleIcon*>(still));
    EXPECT_FLOAT_EQ(dynamic_cast<kit::SparkleIcon*>(still)->opacity(), 0.95f);

    click_button();
    EXPECT_FALSE(v.ai.ai_panel_open);
    wait_shown("contexte-boite", false);
    EXPECT_FALSE(element("contexte-halo"));
    // Still one signature: closing the panel records nothing new, and the same points stay seen,
    // so the halo does not return.
    EXPECT_EQ(v.ai.ai_seen_hints.size(), 1u);
    // The 60 % accent background goes with an open panel and is gone once it closes.
    EXPECT_NE(element<tesmora::ui::kit::Box>("contexte-bouton")->background(),
              theme::with_alpha(theme::PALETTE[15], 0.6));
}

TEST_F(AiCornerTest, CloseButtonClosesThePanel)
{
    records::Note note = note_with("Réunion", two_points);
    Tesmora& v = open_on(note);
    click_button();
    wait_shown("contexte-fermer");
    click("contexte-fermer");
    EXPECT_FALSE(v.ai.ai_panel_open);
    wait_shown("contexte-boite", false);
    EXPECT_TRUE(shown("contexte-bouton"));
}

TEST_F(AiCornerTest, DoneHidesTheRowAndTheButtonGlowsAgainForWhatIsLeft)
{
    records::Note note = note_with("Réunion", two_points);
    Tesmora& v = open_on(note);
    click_button();
    // Waits for the second row, though the first is clicked, so that both rows are in place before
    // one is taken away.
    wait_shown("contexte-fait-1");
    click("contexte-fait-0");
    // The mark is read through the other connection, so it has reached the store and is not just a
    // change on screen.
    EXPECT_EQ(mark_of(note, "rappeler Paul"), "fait");
    (void)QTest::qWaitFor([&] { return rows() == 1; }, 3000);
    EXPECT_EQ(rows(), 1);
    EXPECT_FALSE(panel_texts().contains(QStringLiteral("✅ À faire : rappeler Paul")));
    EXPECT_TRUE(panel_texts().contains(QStringLiteral("💡 À retenir : le budget est validé")));
    // The remaining point makes a signature not seen yet.
    EXPECT_TRUE(element("contexte-halo"));
    // The panel stays open while the button glows, so the halo follows the unseen signature and
    // not whether the panel is closed.
    EXPECT_TRUE(v.ai.ai_panel_open);
}

TEST_F(AiCornerTest, LaterSnoozesThePointForThreeHours)
{
    records::Note note = note_with("Réunion", two_points);
    open_on(note);
    click_button();
    wait_shown("contexte-tard-1");
    // The clock is read on both sides of the click, because the exact moment the view used is
    // unknown. If the readings are 1000 and 1040, the end of the snooze must lie between 1000 and
    // 1040 plus snooze_millis.
    const int64_t before = records::now_millis();
    click("contexte-tard-1");
    const int64_t after = records::now_millis();
    const auto mark = mark_of(note, "le budget est validé");
    ASSERT_TRUE(mark);
    // A snooze is stored as a mark that holds its end time. snoozed_until gives nothing when the
    // mark is of another sort, which is why it is asserted before it is read.
    const auto until = remember::snoozed_until(*mark);
    ASSERT_TRUE(until) << *mark;
    EXPECT_GE(*until, before + remember::snooze_millis);
    EXPECT_LE(*until, after + remember::snooze_millis);
    (void)QTest::qWaitFor([&] { return rows() == 1; }, 3000);
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(panel_texts().contains(QStringLiteral("✅ À faire : rappeler Paul")));
}

TEST_F(AiCornerTest, MarkingTheLastPointTakesTheButtonAwayAndNewPointsBringItBackOpen)
{
    records::Note note = note_with("Réunion", {{"rappeler Paul", "", "a_faire"}});
    Tesmora& v = open_on(note);
    click_button();
    wait_shown("contexte-fait-0");
    click("contexte-fait-0");
    // With its one point marked, the note has nothing left to show, so the button goes and takes
    // the panel with it.
    wait_shown("contexte-bouton", false);
    EXPECT_FALSE(shown("contexte-boite"));
    // The wish for an open panel outlives the panel. That is what makes it come back open below,
    // without a click.
    EXPECT_TRUE(v.ai.ai_panel_open);

    // New points written by another connection: the lists read them.
    ASSERT_TRUE(other().save_ai_points(
        note.id, "f", {{"rappeler Paul", "", "a_faire"}, {"réserver la salle", "", "rendez_vous"}}));
    // The view has to be told: reload() reads the store again and notify() has the window drawn
    // from it.
    v.reload();
    v.notify();
    wait_shown("contexte-boite");
    // Back for the same note, it pops in again.
    EXPECT_TRUE(
        view_->findChild<QVariantAnimation*>(QStringLiteral("pop-") + QString::fromStdString(note.id)));
    // Two points are stored but one row shows, because the first has the same text as the point
    // marked done earlier and its mark still holds.
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(panel_texts().contains(QStringLiteral("📌 Rendez-vous : réserver la salle")));
    // The visible points are now different ones, so their signature has not been seen, even though
    // the panel stands open.
    EXPECT_TRUE(element("contexte-halo"));
}

// A mark's key holds the note and the text, not the kind or the row. Two points that differ just
// in kind share it.
TEST_F(AiCornerTest, PointsWithTheSameTextAreMarkedTogether)
{
    records::Note note = note_with("Réunion", {{"rappeler Paul", "", "a_faire"},
                                               {"rappeler Paul", "", "suivi"},
                                               {"le budget est validé", "", "a_retenir"}});
    open_on(note);
    click_button();
    wait_shown("contexte-fait-2");
    EXPECT_EQ(rows(), 3);
    // Clicking the second row hides the first one too, so the count goes from 3 to 1.
    click("contexte-fait-1");
    (void)QTest::qWaitFor([&] { return rows() == 1; }, 3000);
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(panel_texts().contains(QStringLiteral("💡 À retenir : le budget est validé")));
}

TEST_F(AiCornerTest, AnalysisRunningWithoutPointsPulsesAndSaysSo)
{
    records::Note note = note_with("Réunion", {});
    Tesmora& v = open_on(note);
    // The note's id in this set is what tells the view that an analysis is running. The test puts
    // it there by hand, so the state lasts as long as the test needs.
    v.ai.ai_in_flight.insert(note.id);
    v.ai.ai_panel_open = true;
    v.notify();
    wait_shown("contexte-occupe");
    EXPECT_FALSE(element("contexte-halo"));
    EXPECT_TRUE(panel_texts().contains(QStringLiteral("Analyse en cours…")));
    // The panel is open with its waiting text and no row, so the absence of points is not taken
    // for an absence of content.
    EXPECT_EQ(rows(), 0);

    // The pulse goes between 0.35 and 0.75 of opacity.
    kit::SparkleIcon* pulse = sparkle("contexte-occupe");
    ASSERT_TRUE(pulse);
    // The bounds start inverted, so the first sample replaces both. The wait's condition doubles
    // as the sampler: it widens the range at each call and stops once the range is broad enough.
    qreal low = 1, high = 0;
    (void)QTest::qWaitFor(
        [&] {
            low = std::min(low, pulse->opacity());
            high = std::max(high, pulse->opacity());
            return low < 0.5 && high > 0.65;
        },
        15000);
    // These limits lie inside the true range of 0.35 to 0.75, as samples taken now and then may
    // miss the extremes. The next two checks hold the outer limits, with a little slack for
    // rounding.
    EXPECT_LT(low, 0.5);
    EXPECT_GT(high, 0.65);
    EXPECT_GE(low, 0.35 - 1e-6);
    EXPECT_LE(high, 0.75 + 1e-6);

    // Points already there are listed while the analysis runs.
    ASSERT_TRUE(other().save_ai_points(note.id, "f", two_points));
    v.reload();
    v.notify();
    (void)QTest::qWaitFor([&] { return rows() == 2; }, 3000);
    EXPECT_EQ(rows(), 2);
    // The waiting text gives way to the rows as soon as there are some, while the button goes on
    // showing the running analysis.
    EXPECT_FALSE(panel_texts().contains(QStringLiteral("Analyse en cours…")));
    EXPECT_TRUE(shown("contexte-occupe"));
}

TEST_F(AiCornerTest, GlowingSparkleTwinkles)
{
    records::Note note = note_with("Réunion", two_points);
    open_on(note);
    wait_shown("contexte-brille");
    kit::SparkleIcon* twinkle = sparkle("contexte-brille");
    ASSERT_TRUE(twinkle);
    auto* button = dynamic_cast<editor::AiButton*>(element("contexte-bouton"));
    ASSERT_TRUE(button);
    // Two animations are followed at once, the sparkle's opacity and the button's glow, each with
    // its own inverted starting bounds.
    qreal low = 1, high = 0, glow_low = 1, glow_high = 0;
    (void)QTest::qWaitFor(
        [&] {
            low = std::min(low, twinkle->opacity());
            high = std::max(high, twinkle->opacity());
            // The glow is optional. A sample without one is skipped and leaves the bounds as they
            // were, so a button that had no glow at all would fail the checks below.
            if (auto glow = button->glow()) {
                glow_low = std::min(glow_low, *glow);
                glow_high = std::max(glow_high, *glow);
            }
            return low < 0.6 && high > 0.9 && glow_low < 0.3 && glow_high > 0.7;
        },
        15000);
    EXPECT_LT(low, 0.6);
    EXPECT_GT(high, 0.9);
    EXPECT_LT(glow_low, 0.3);
    EXPECT_GT(glow_high, 0.7);
}

TEST_F(AiCornerTest, DueBadgeOnlyForPointsWithADueDate)
{
    // One date is past and without a time, the other far ahead with one. Both must give a badge,
    // and the point with an empty date must not.
    records::Note note = note_with("Réunion", {{"rappeler Paul", "2020-01-06", "a_faire"},
                                               {"le budget est validé", "", "a_retenir"},
                                               {"réunion d'équipe", "2099-03-14T09:30", "rendez_vous"}});
    open_on(note);
    click_button();
    wait_shown("contexte-fait-2");
    QWidget* panel = element("contexte-boite");
    ASSERT_TRUE(panel);
    int badges = 0;
    // The badges share one element name, so they are collected as a list and the visible ones
    // counted.
    for (QWidget* badge : panel->findChildren<QWidget*>(QStringLiteral("echeance")))
        badges += badge->isVisible() ? 1 : 0;
    EXPECT_EQ(badges, 2);
    // Each badge stands in its own point's row, under its text.
    QWidget* first_badge = nullptr;
    // The list's order does not say where a badge stands, so the topmost is found by its height in
    // the panel. All positions are mapped to the panel, because the badges lie in different rows.
    for (QWidget* badge : panel->findChildren<QWidget*>(QStringLiteral("echeance"))) {
        if (!first_badge || badge->mapTo(panel, QPoint()).y() < first_badge->mapTo(panel, QPoint()).y())
            first_badge = badge;
    }
    ASSERT_TRUE(first_badge);
    // Being above the second row's button places the top badge in the first row.
    EXPECT_LT(first_badge->mapTo(panel, QPoint()).y(),
              element("contexte-fait-1")->mapTo(panel, QPoint()).y());
}

TEST_F(AiCornerTest, ManyPointsStopTheGrowthAt420AndScroll)
{
    std::vector<Point> many;
    // Twenty-five rows need far more than the maximum height, so the test does not hang on the
    // exact height of a row.
    for (int i = 0; i < 25; ++i)
        many.push_back({"point numéro " + std::to_string(i), "", "a_faire"});
    records::Note note = note_with("Réunion", many);
    open_on(note, 1320);
    click_button();
    wait_shown("contexte-boite");
    QWidget* panel = element("contexte-boite");
    EXPECT_EQ(panel->width(), editor::AI_PANEL_WIDTH);
    EXPECT_EQ(panel->height(), editor::AI_PANEL_MAX_HEIGHT);
    auto* scroll = panel->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // A scroll bar whose maximum is above 0 has content beyond what the panel shows, so the
    // surplus rows can be reached and are not cut off.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

TEST_F(AiCornerTest, FewPointsMakeAPanelJustTallEnough)
{
    // Texts that wrap and due badges: rows as tall as they need at the panel's width, no scroll bar.
    records::Note note = note_with(
        "Réunion", {{"Envoyer le compte rendu de la réunion à toute l'équipe", "2099-03-14", "a_faire"},
                    {"Le budget est validé pour le trimestre", "", "a_retenir"},
                    {"Point d'étape avec Claire", "2020-01-06T09:30", "rendez_vous"},
                    {"Relancer le fournisseur si pas de réponse", "", "suivi"}});
    open_on(note);
    click_button();
    wait_shown("contexte-boite");
    QWidget* panel = element("contexte-boite");
    EXPECT_LT(panel->height(), editor::AI_PANEL_MAX_HEIGHT);
    auto* scroll = panel->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // A maximum of 0 means that the content fits entirely. Together with the height below the
    // limit, it shows that the panel was sized from its rows.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->wordWrap()) {
            // A wrapped label needs exactly the height that Qt gives for its final width. A height
            // worked out for another width would cut lines off or leave a gap.
            EXPECT_EQ(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
    }
    // The rows are all inside the box.
    QWidget* last = element("contexte-tard-3");
    // The point just under the last button is measured in the panel's coordinates; it may touch
    // the panel's bottom but not pass it.
    EXPECT_LE(last->mapTo(panel, QPoint(0, last->height())).y(), panel->height());
}

TEST_F(AiCornerTest, InANarrowWindowThePanelFitsBetweenTheMargins)
{
    records::Note note = note_with(
        "Réunion", {{"Envoyer le compte rendu de la réunion à toute l'équipe", "2099-03-14", "a_faire"},
                    {"Le budget est validé", "", "a_retenir"}});
    Tesmora& v = open_on(note, 420);
    ASSERT_TRUE(v.shown.narrow);
    click_button();
    wait_shown("contexte-boite");
    QWidget* panel = element("contexte-boite");
    QWidget* pane = element("editeur");
    const QRect in_pane(panel->mapTo(pane, QPoint(0, 0)), panel->size());
    // The full width does not fit here, so the panel takes the pane less 18 pixels on both sides.
    // A pane of 420 would give 384.
    EXPECT_EQ(in_pane.width(), pane->width() - 2 * 18);
    EXPECT_EQ(in_pane.left(), 18);
    // QRect::right() is the last pixel inside, hence the extra 1. In a pane of 420, the panel
    // would run from 18 to 401.
    EXPECT_EQ(in_pane.right(), pane->width() - 18 - 1);
    // Its texts wrap at the narrower width: every row inside the box.
    QWidget* last = element("contexte-tard-1");
    EXPECT_LE(last->mapTo(panel, QPoint(last->width(), last->height())).x(), panel->width());

    // Wider again, the panel gets back its full width.
    v.resize(1320, 840);
    // The panel is looked up again at each try after the resize, since the element held before may
    // have been replaced.
    settle();
    (void)QTest::qWaitFor(
        [&] { return element("contexte-boite") && element("contexte-boite")->width() == 460; }, 3000);
    EXPECT_EQ(element("contexte-boite")->width(), editor::AI_PANEL_WIDTH);
}

TEST_F(AiCornerTest, TheCornerStandsTopRightWithThePanelUnderTheButton)
{
    records::Note note = note_with("Réunion", two_points);
    open_on(note);
    click_button();
    wait_shown("contexte-boite");
    QWidget* button = element("contexte-bouton");
    QWidget* panel = element("contexte-boite");
    QWidget* page = button->parentWidget();
    (void)QTest::qWaitFor([&] { return button->size() == QSize(46, 46); }, 3000);
    // The size is awaited first because the button grows while it pops in, and its edges measured
    // halfway would be off.
    EXPECT_EQ(button->size(), QSize(46, 46));
    EXPECT_EQ(button->geometry().top(), 18);
    // right() is the last pixel inside the button, so 1 more is taken off to get the free space
    // beside it.
    EXPECT_EQ(page->width() - button->geometry().right() - 1, 18);
    EXPECT_EQ(panel->parentWidget(), page);
    EXPECT_EQ(page->width() - panel->geometry().right() - 1, 18);
    // The panel starts at 72: the top margin of 18, the button's 46 and a gap of 8.
    EXPECT_EQ(panel->geometry().top(), 18 + 46 + 8);
}

// The header gives up some width on its right when the corner has a button. That width is larger
// in the narrower window, 56 against 44.
TEST_F(AiCornerTest, HeaderKeepsClearOfTheButton)
{
    struct Case
    {
        int width;
        int room;
    };
    for (const Case& c : {Case{1320, 44}, Case{600, 56}}) {
        SCOPED_TRACE(c.width);
        records::Note plain = note_with("Sans points", {});
        records::Note pointed = note_with("Avec points", two_points);
        Tesmora& v = open_view(c.width);
        // Measures from the right edge of the delete button to the right edge of the pane, the
        // space the header leaves free.
        const auto free_right = [&] {
            QWidget* pane = element("editeur");
            QWidget* remove = element("supprimer");
            return pane->width() - remove->mapTo(pane, QPoint(remove->width(), 0)).x();
        };
        v.open_note(plain.id);
        settle();
        ASSERT_TRUE(shown("supprimer"));
        // The note without points gives the reference at this same window size, so the expected
        // value is the added room alone and does not depend on the header's own margins.
        const int without = free_right();
        v.open_note(pointed.id);
        settle();
        wait_shown("contexte-bouton");
        (void)QTest::qWaitFor([&] { return free_right() == without + c.room; }, 3000);
        EXPECT_EQ(free_right(), without + c.room);
        close_view();
    }
}

TEST_F(AiCornerTest, TheTickRebuildsNothing)
{
    records::Note note = note_with("Réunion", two_points);
    Tesmora& v = open_on(note);
    click_button();
    wait_shown("contexte-boite");
    // A QPointer turns null when its widget is deleted. A plain pointer could match by chance if a
    // new widget were built at the same address.
    const QPointer<QWidget> button = element("contexte-bouton");
    const QPointer<QWidget> panel = element("contexte-boite");
    // Nothing has changed in the store, so these ticks must leave the corner's widgets as they are
    // and not build equal ones in their place.
    for (int i = 0; i < 3; ++i) {
        v.poll_tick();
        settle();
    }
    EXPECT_TRUE(button);
    EXPECT_TRUE(panel);
    EXPECT_EQ(element("contexte-bouton"), button.data());
    EXPECT_EQ(element("contexte-boite"), panel.data());
}

TEST_F(AiCornerTest, ThePopPlaysOncePerAppearanceOfTheButton)
{
    records::Note first = note_with("Première", two_points);
    records::Note second = note_with("Seconde", {{"autre point", "", "suivi"}});
    Tesmora& v = open_on(first);
    const QString first_pop = QStringLiteral("pop-") + QString::fromStdString(first.id);
    QPointer<QVariantAnimation> pop = view_->findChild<QVariantAnimation*>(first_pop);
    ASSERT_TRUE(pop);
    // Kept to be compared with the element found after the click, which is expected to be a
    // different widget.
    QWidget* button = element("contexte-bouton");
    (void)QTest::qWaitFor([&] { return pop->state() == QAbstractAnimation::Stopped; }, 5000);
    EXPECT_EQ(pop->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(button->size(), QSize(46, 46));

    // A new state for the same button: no second pop.
    click_button();
    wait_shown("contexte-boite");
    // The new state does build a new button, so the pop cannot be tied to the widget's creation.
    // It belongs to the corner appearing for a note.
    EXPECT_NE(element("contexte-bouton"), button);
    EXPECT_FALSE(view_->findChild<QVariantAnimation*>(first_pop));
    // The replacement stands at full size at once, as it has no pop to grow through.
    EXPECT_EQ(element("contexte-bouton")->size(), QSize(46, 46));

    // Another note pops its own button in.
    v.open_note(second.id);
    settle();
    wait_shown("contexte-bouton");
    EXPECT_TRUE(
        view_->findChild<QVariantAnimation*>(QStringLiteral("pop-") + QString::fromStdString(second.id)));
}

// The scale goes from nothing up to 1.25, back under the final size to 0.95, then settles at 1.
// The moments 0.45 and 0.72 are where one phase ends and the next begins.
TEST(PopScale, GrowsSettlesAndEndsAtItsSize)
{
    struct Case
    {
        double p;
        double scale;
    };
    for (const Case& c : {Case{0.0, 0.0}, Case{0.45, 1.25}, Case{0.72, 0.95}, Case{1.0, 1.0}}) {
        SCOPED_TRACE(c.p);
        EXPECT_NEAR(editor::pop_scale(c.p), c.scale, 1e-9);
    }
    // No jump where one phase hands over to the next.
    for (double edge : {0.45, 0.72})
        EXPECT_NEAR(editor::pop_scale(edge - 1e-9), editor::pop_scale(edge), 1e-6);
    // Samples the whole run to check that 1.25 is the peak and not just a value on the way to a
    // higher one.
    for (double p = 0; p <= 1.0; p += 0.01)
        EXPECT_LE(editor::pop_scale(p), 1.25 + 1e-9);
}

TEST_F(AiCornerTest, PanelTakesTheClicksOverTheEditorAndItsShadowDoesNot)
{
    records::Note note = note_with("Réunion", two_points);
    Tesmora& v = open_on(note);
    // Long lines, and many of them, put text under the panel and to its left, so a click that
    // reaches the editor has somewhere to move the cursor.
    QString body;
    for (int i = 0; i < 40; ++i)
        body += QStringLiteral("ligne %1 avec assez de texte pour aller loin vers la droite de l'éditeur\n")
                    .arg(i);
    v.inputs.body_editor->setPlainText(body);
    click_button();
    wait_shown("contexte-boite");
    QWidget* panel = element("contexte-boite");
    QPlainTextEdit* editor = v.inputs.body_editor;
    const QRect editor_rect(editor->mapTo(view_.get(), QPoint()), editor->size());

    // A point 6 pixels above the panel's bottom edge, halfway across, given in the window's
    // coordinates like editor_rect.
    const QPoint on_panel = panel->mapTo(view_.get(), QPoint(panel->width() / 2, panel->height() - 6));
    ASSERT_TRUE(editor_rect.contains(on_panel)) << "the panel must lie over the editor for this test";
    QTextCursor end = editor->textCursor();
    // The cursor is put after the last character. A click that lands in the text higher up would
    // then change its position, which is how the test notices who received it.
    end.movePosition(QTextCursor::End);
    editor->setTextCursor(end);
    const int at_end = editor->textCursor().position();
    // Sent to the window and not to a widget, so that Qt itself finds what lies under the point. A
    // click sent straight to the panel would reach it whatever was stacked above.
    QTest::mouseClick(view_->windowHandle(), Qt::LeftButton, {}, on_panel);
    settle();
    EXPECT_EQ(editor->textCursor().position(), at_end);

    // Just left of the panel, where only its shadow is drawn, the editor gets the click.
    const QPoint beside = panel->mapTo(view_.get(), QPoint(-20, panel->height() - 6));
    // Without this, a point outside the editor would leave the cursor in place for the wrong
    // reason.
    ASSERT_TRUE(editor_rect.contains(beside));
    QTest::mouseClick(view_->windowHandle(), Qt::LeftButton, {}, beside);
    settle();
    EXPECT_NE(editor->textCursor().position(), at_end);
}

TEST_F(AiCornerTest, OpeningAnotherNoteClosesThePanel)
{
    records::Note first = note_with("Première", two_points);
    // Both notes have the same two points. The signature also takes in the note's id, so having
    // seen them in the first note does not count for the second, and its button glows.
    records::Note second = note_with("Seconde", two_points);
    Tesmora& v = open_on(first);
    click_button();
    wait_shown("contexte-boite");
    v.open_note(second.id);
    settle();
    EXPECT_FALSE(v.ai.ai_panel_open);
    wait_shown("contexte-boite", false);
    EXPECT_TRUE(element("contexte-halo"));
}

TEST_F(AiCornerTest, StartsOpenWhenAskedByTheEnvironment)
{
    // The note is stored before the view is created, as the view has to find it by its title when
    // it starts.
    note_with("Réunion", two_points);
    // Both variables are set before open_view and stay set until the test ends. Together they
    // replace the open_note call and the click on the button that the other tests make.
    ScopedEnv open("TESMORA_OPEN", "Réunion");
    ScopedEnv ai_open("TESMORA_AI_OPEN", "1");
    Tesmora& v = open_view();
    EXPECT_TRUE(v.ai.ai_panel_open);
    wait_shown("contexte-boite");
    EXPECT_EQ(rows(), 2);
}

TEST_F(AiCornerTest, EnglishTexts)
{
    // Replaces the fixture's French locale and has to come before the view is created. LC_ALL is
    // unset by the fixture, so LANG decides.
    lang_.emplace("LANG", "en_US.UTF-8");
    records::Note note =
        note_with("Meeting", {{"call Paul", "", "a_faire"}, {"budget approved", "", "a_retenir"}});
    Tesmora& v = open_on(note);
    click_button();
    wait_shown("contexte-boite");
    const QStringList texts = panel_texts();
    // The labels are translated from the point's kind, including the spacing around the colon; the
    // point's own text is shown as it was stored.
    for (const char* expected :
         {"Worth remembering", "✅ To do: call Paul", "💡 Keep in mind: budget approved", "Done", "Later"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected)))
            << expected << " in " << texts.join('|').toStdString();

    records::Note empty = note_with("Empty", {});
    // This note was written after the view opened, so the lists are read again before it is opened
    // by its id.
    v.reload();
    v.open_note(empty.id);
    v.ai.ai_in_flight.insert(empty.id);
    v.ai.ai_panel_open = true;
    v.notify();
    wait_shown("contexte-occupe");
    EXPECT_TRUE(panel_texts().contains(QStringLiteral("Analysing…")))
        << panel_texts().join('|').toStdString();
}

} // namespace
} // namespace tesmora::ui::app::testing
