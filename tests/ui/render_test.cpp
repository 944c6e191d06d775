/*
 * Opens the view, resizes it, clicks in it or writes its state, then checks which widgets are on
 * screen and what they say. Widgets are found by string id through the fixture, while the view's
 * state (shown, editing, counters) is read and written directly. A test that writes that state
 * calls render() before it looks at widgets; one that clicks or resizes goes without. The last two
 * tests capture stderr to check the tracing of renders and reloads.
 */
#include "view_fixture.h"

#include "ui/kit/labels.h"
#include "ui/shell/narrow_layout.h"
#include "ui/theme/language.h"

#include <QLabel>
#include <sstream>

using namespace tesmora;
using namespace tesmora::ui::app;
using namespace tesmora::ui::lists;
using namespace tesmora::ui::app::testing;

namespace {

class RenderTest : public ViewTest
{
protected:
    void resize_to(int width, int height = 800)
    {
        view_->resize(width, height);
        settle();
    }
    // False both for an id with no widget and for a widget that is hidden or sits in a hidden
    // parent, so a negative check holds whether the part was left unbuilt or only hidden.
    bool shown(const char* id)
    {
        QWidget* w = element(id);
        return w && w->isVisible();
    }
    QString label_text(const char* id) { return element<QLabel>(id)->text(); }
};

// Adds one for each line that begins with the prefix; a last line without a newline counts too.
// The same text further along a line does not.
int count_lines(const std::string& text, const std::string& prefix)
{
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.starts_with(prefix);
    return n;
}

} // namespace

TEST_F(RenderTest, SevenHundredPixelsIsWideAndCrossingItClosesTheDrawer)
{
    add_note("a", "");
    // 700 is the smallest wide width and 699 the largest narrow one, so these two sizes pin the
    // boundary from both sides.
    Tesmora& view = open_view(700, 800);
    EXPECT_FALSE(view.shown.narrow);
    EXPECT_TRUE(shown("rail"));
    EXPECT_FALSE(shown("entete"));

    resize_to(699);
    EXPECT_TRUE(view.shown.narrow);
    EXPECT_TRUE(shown("entete"));
    EXPECT_TRUE(shown("menu"));
    EXPECT_FALSE(shown("rail")); // the rail is not built while the drawer is closed
    EXPECT_TRUE(shown("nouvelle-verre"));

    click("menu");
    EXPECT_TRUE(view.shown.drawer_open);
    EXPECT_TRUE(shown("tiroir"));
    EXPECT_TRUE(shown("tiroir-fond"));
    EXPECT_TRUE(shown("rail"));

    resize_to(650); // within the narrow layout: the drawer stays
    EXPECT_TRUE(view.shown.drawer_open);

    resize_to(900);
    EXPECT_FALSE(view.shown.drawer_open);
    EXPECT_FALSE(shown("tiroir"));
    EXPECT_TRUE(shown("rail"));
    // Going back under the boundary tells a cleared flag from a drawer that was merely out of
    // sight while wide.
    resize_to(600);
    EXPECT_FALSE(view.shown.drawer_open); // narrowing again keeps it closed
    EXPECT_FALSE(shown("tiroir"));
}

TEST_F(RenderTest, DrawerClosesOnItsBackdropAndAtAPressOnARailEntry)
{
    add_note("a", "");
    Tesmora& view = open_view(600, 800);
    click("menu");
    ASSERT_TRUE(view.shown.drawer_open);
    click("tiroir-fond");
    EXPECT_FALSE(view.shown.drawer_open);
    EXPECT_FALSE(shown("tiroir"));

    click("menu");
    ASSERT_TRUE(shown("nav-taches"));
    // The pointer is taken before the press and used again for the release, which works only if
    // the entry outlives the closing of the drawer.
    QWidget* entry = element("nav-taches");
    QTest::mousePress(entry, Qt::LeftButton);
    EXPECT_FALSE(view.shown.drawer_open); // closed at the press, before the entry sees it
    settle();
    EXPECT_TRUE(shown("tiroir")); // still on screen while the button is held
    QTest::mouseRelease(entry, Qt::LeftButton);
    settle();
    EXPECT_EQ(view.shown.view, View::Tasks); // and the entry still got its click
    EXPECT_FALSE(shown("tiroir"));
}

TEST_F(RenderTest, DrawerStoresItsWindowPosition)
{
    add_note("a", "");
    Tesmora& view = open_view(600, 800);
    EXPECT_FALSE(*view.list_views.root_size_cell);
    click("menu");
    // The first star reaches the cell, the arrow the position held in it. The cell stays empty
    // until the drawer has been opened.
    ASSERT_TRUE(*view.list_views.root_size_cell);
    EXPECT_EQ((*view.list_views.root_size_cell)->topLeft(), QPointF(0, 52)); // under the header bar
}

TEST_F(RenderTest, HeaderNamesTheScreen)
{
    add_note("a", "", "travail/projets");
    Tesmora& view = open_view(600, 800);
    ui::theme::set_language("fr");
    struct Case
    {
        View view;
        ListFilter filter;
        const char* title;
    };
    // On the notes screen the filter picks the title: the application name without one, the tag
    // with its hash, or the whole folder path, not just its last part.
    const Case cases[] = {
        {View::Timeline, {}, "Ligne du temps"},
        {View::Notes, {}, "Tesmora"},
        {View::Notes, {ListFilter::Hashtag{"idee"}}, "#idee"},
        {View::Notes, {ListFilter::Folder{"travail/projets"}}, "travail/projets"},
        {View::Tasks, {}, "Tâches"},
        {View::Photos, {}, "Photos"},
        {View::Trash, {}, "Corbeille"},
        {View::Settings, {}, "Réglages"},
    };
    for (const auto& c : cases) {
        view.shown.view = c.view;
        view.shown.list_filter = c.filter;
        view.render();
        EXPECT_EQ(element<ui::kit::ElidedLabel>("entete-titre")->text(), c.title);
        EXPECT_TRUE(shown("menu"));
    }
    // The editor alone: the back button, titled Notes; editor_shown without an open note is the list.
    view.shown.view = View::Notes;
    view.shown.list_filter = {};
    view.editing.editor_shown = true;
    view.editing.open_note_id.reset();
    view.render();
    EXPECT_TRUE(shown("menu"));
    EXPECT_TRUE(shown("nouvelle-verre"));
    view.open_note(view.lists().notes()[0].id);
    view.render();
    EXPECT_TRUE(shown("retour"));
    EXPECT_FALSE(shown("menu"));
    EXPECT_FALSE(shown("nouvelle-verre"));
    EXPECT_EQ(element<ui::kit::ElidedLabel>("entete-titre")->text(), "Notes");
    click("retour");
    EXPECT_FALSE(view.editing.editor_shown);
    EXPECT_TRUE(shown("menu"));
}

TEST_F(RenderTest, GlassButtonMakesANoteAndSitsInTheCorner)
{
    add_note("a", "");
    Tesmora& view = open_view(600, 800);
    QWidget* button = element("nouvelle-verre");
    const QRect content = button->parentWidget()->rect();
    // 72 is the button's 56 plus a margin of 16: in a parent 600 wide it starts at 528 and ends at
    // 584.
    EXPECT_EQ(button->geometry(), QRect(content.width() - 72, content.height() - 72, 56, 56));
    const std::size_t before = view.lists().notes().size();
    click("nouvelle-verre");
    EXPECT_EQ(view.lists().notes().size(), before + 1);
    EXPECT_EQ(view.shown.view, View::Notes);
    EXPECT_TRUE(view.editing.editor_shown);
}

TEST_F(RenderTest, StatusBarShowsCountersToastAndNoSyncLineWithoutACode)
{
    add_note("Deux mots", "- [x] fait\n- [ ] à faire");
    Tesmora& view = open_view();
    EXPECT_EQ(label_text("mots"), QString::number(view.counters.word_count));
    EXPECT_EQ(label_text("taches"), "1/2");
    EXPECT_FALSE(shown("toast"));
    EXPECT_FALSE(shown("synchro"));
    EXPECT_FALSE(shown("mots-gain"));

    view.show_toast("Note restaurée");
    view.render();
    EXPECT_TRUE(shown("toast"));
    EXPECT_EQ(element<ui::kit::ElidedLabel>("toast-texte")->text(), "Note restaurée");
}

TEST_F(RenderTest, WordGainShowsAfterARiseAndFades)
{
    add_note("un", "deux trois");
    Tesmora& view = open_view();
    add_note("quatre", "cinq six sept");
    // The second note is added after the view has opened, and this poll picks it up. Its title
    // counts as well: one word plus three gives the gain of 4.
    view.poll_tick();
    settle();
    ASSERT_TRUE(view.counters.word_gain);
    EXPECT_EQ(view.counters.word_gain->first, 4u);
    EXPECT_TRUE(shown("mots-gain"));
    EXPECT_EQ(label_text("mots-gain"), "+4");
    // Moves the start of the gain back by the full fade time, so the test need not wait.
    view.counters.word_gain->second -= std::chrono::milliseconds(1800);
    view.render();
    EXPECT_FALSE(shown("mots-gain"));
}

TEST_F(RenderTest, TraceLinesWhileDebugRendersIsSet)
{
    add_note("a", "");
    Tesmora& view = open_view();
    ScopedEnv trace("TESMORA_DEBUG_RENDERS", "");
    StderrCapture capture;
    for (int i = 0; i < 120; ++i)
        view.render();
    view.reload();
    const std::string out = capture.finish();
    EXPECT_EQ(count_lines(out, "render Timeline in "), 120);
    // One sampled line every 50 renders made while tracing is on (the count is never reset).
    const int sampled = count_lines(out, "render #");
    // 120 renders in a row cross a multiple of 50 two or three times: a count starting at 0 meets
    // 50 and 100, one starting at 40 meets 50, 100 and 150.
    EXPECT_GE(sampled, 2);
    EXPECT_LE(sampled, 3);
    EXPECT_EQ(count_lines(out, "reload in "), 1);
}

TEST_F(RenderTest, NoTraceWithoutTheVariable)
{
    Tesmora& view = open_view();
    ScopedEnv trace("TESMORA_DEBUG_RENDERS", std::nullopt);
    StderrCapture capture;
    view.render();
    view.reload();
    EXPECT_EQ(capture.finish(), "");
}
