// Where the keyboard focus goes when the control that has it goes away, in the wide and the narrow
// layout: into the trash question while it is open and back to its button when it closes, on to the
// next row's "Restaurer" after a restore, back to the menu button when the drawer closes, and never to a
// far control that the next Space or Return would press unseen. Escape closes each of them.
#include "notes_fixture.h"

#include <QApplication>

#include <algorithm>
#include <functional>

using namespace tesmora;
using namespace tesmora::ui;

namespace {

struct Layout
{
    const char* name;
    int width, height;
    const char* home; // the control that stands for the shown screen
};
constexpr Layout LAYOUTS[] = {{"wide", 1320, 840, "nav-corbeille"}, {"narrow", 420, 800, "menu"}};

class FocusReturn : public ui::testing::NotesTest
{
protected:
    app::Tesmora& open_active(const Layout& layout)
    {
        return NotesTest::open_active(layout.width, layout.height);
    }

    // Presses the key on whatever has the focus, lets the window answer, and says where the focus is.
    QString press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : view_.get(), key, modifiers);
        view_->render();
        settle();
        return focus_id();
    }

    void focus(const char* id)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QWidget* found = element(id);
                return found && found->isVisible();
            },
            5000))
            << id;
        element(id)->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(focus_id(), id);
    }
};

TEST_F(FocusReturn, TheTrashQuestionHasTheFocusWhileOpenAndGivesItBack)
{
    for (const Layout& layout : LAYOUTS) {
        SCOPED_TRACE(layout.name);
        add_note("Autre", "rien");
        const records::Note note = add_note("Courses", "lait");
        app::Tesmora& view = open_active(layout);
        view.on_show_all_notes();
        view.open_note(note.id);
        view.render();
        settle();
        focus("supprimer");

        struct Step
        {
            const char* what;
            Qt::Key key;
            const char* focus; // where the focus is after the key
            bool asking;       // the question still open
        };
        const Step steps[] = {
            {"the question opens on its answer", Qt::Key_Space, "supprimer-oui", true},
            {"Escape cancels", Qt::Key_Escape, "supprimer", false},
            {"Return asks again", Qt::Key_Return, "supprimer-oui", true},
            {"Tab stays in the question", Qt::Key_Tab, "supprimer-non", true},
            {"Annuler cancels", Qt::Key_Space, "supprimer", false},
            {"asked once more", Qt::Key_Space, "supprimer-oui", true},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            EXPECT_EQ(press(step.key), step.focus);
            EXPECT_EQ(view.shown.confirm_trash_note, step.asking);
        }
        const std::size_t notes = view.lists().notes().size();
        ASSERT_GE(notes, 2u);

        // The second Space answers: the note goes, and no new one is made.
        const QString after = press(Qt::Key_Space);
        EXPECT_FALSE(view.shown.confirm_trash_note);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.lists().notes().size() == notes - 1; }, 5000));
        EXPECT_TRUE(std::none_of(view.lists().notes().begin(), view.lists().notes().end(),
                                 [&](const auto& left) { return left.id == note.id; }));
        // Back on the notes list, next to where the note was, not on the rail's "+".
        EXPECT_EQ(after, "liste-notes");
        press(Qt::Key_Space);
        EXPECT_EQ(view.lists().notes().size(), notes - 1);
        close_view();
    }
}

TEST_F(FocusReturn, EachRestoreLeavesTheFocusOnTheNextRowsRestore)
{
    for (const Layout& layout : LAYOUTS) {
        SCOPED_TRACE(layout.name);
        for (const char* title : {"Ancien", "Vieux", "Oublié"}) {
            const records::Note gone = add_note(title, "texte");
            ASSERT_TRUE(other().trash_note(gone.id));
        }
        app::Tesmora& view = open_active(layout);
        view.on_show_trash();
        view.render();
        settle();
        ASSERT_EQ(view.lists().trashed_notes().size(), 3u);
        focus("restaurer-1");
        for (std::size_t left : {2u, 1u}) {
            EXPECT_EQ(press(Qt::Key_Space), "restaurer-" + QString::number(left == 2 ? 1 : 0));
            EXPECT_EQ(view.lists().trashed_notes().size(), left);
        }
        // The last one: nothing of the screen is left to take the focus; it goes to what says where
        // the window is, not on to the new-note button.
        EXPECT_EQ(press(Qt::Key_Space), layout.home);
        EXPECT_TRUE(view.lists().trashed_notes().empty());
        const std::size_t notes = view.lists().notes().size();
        press(Qt::Key_Return);
        EXPECT_EQ(view.lists().notes().size(), notes);
        close_view();
    }
}

// The trash makes only the rows around what it shows: Tab walks on through rows made as the list
// scrolls to them, each one in view when it has the focus, and Shift+Tab walks back.
TEST_F(FocusReturn, TabWalksALongTrashPastTheRowsFirstShown)
{
    for (int i = 0; i < 40; ++i) {
        const records::Note gone = add_note("Jetée " + std::to_string(i), "texte");
        ASSERT_TRUE(other().trash_note(gone.id));
    }
    app::Tesmora& view = open_active(LAYOUTS[0]);
    view.on_show_trash();
    view.render();
    settle();
    ASSERT_EQ(view.lists().trashed_notes().size(), 40u);
    ASSERT_EQ(element("restaurer-30"), nullptr);
    focus("restaurer-0");
    const auto in_view = [&](const QString& id) {
        QWidget* control = element(id.toUtf8().constData());
        if (!control) return false;
        QWidget* viewport = element("corbeille")->parentWidget();
        const QRect shown(control->mapTo(viewport, QPoint(0, 0)), control->size());
        return viewport->rect().contains(shown);
    };
    // Each row has two stops: its restore button and its delete-forever button.
    for (int row = 0; row < 30; ++row) {
        EXPECT_EQ(press(Qt::Key_Tab), "purger-" + QString::number(row));
        ASSERT_EQ(press(Qt::Key_Tab), "restaurer-" + QString::number(row + 1));
        EXPECT_TRUE(in_view(focus_id())) << focus_id().toStdString();
    }
    EXPECT_EQ(press(Qt::Key_Tab, Qt::ShiftModifier), "purger-29");
    EXPECT_EQ(press(Qt::Key_Space), "purger-oui-29");
    EXPECT_EQ(view.shown.pending_purge_id, view.lists().trashed_notes()[29].id);
    close_view();
}

TEST_F(FocusReturn, ThePurgeAndEmptyQuestionsHaveTheFocusAndEscapeCancelsThem)
{
    for (const Layout& layout : LAYOUTS) {
        SCOPED_TRACE(layout.name);
        for (const char* title : {"Ancien", "Vieux"}) {
            const records::Note gone = add_note(title, "texte");
            ASSERT_TRUE(other().trash_note(gone.id));
        }
        app::Tesmora& view = open_active(layout);
        view.on_show_trash();
        view.render();
        settle();
        const std::size_t trashed = view.lists().trashed_notes().size();
        struct Case
        {
            const char* button;
            const char* answer;
            std::function<bool(app::Tesmora&)> asking;
        };
        for (const Case& c :
             {Case{"purger-0", "purger-oui-0",
                   [](app::Tesmora& v) { return bool(v.shown.pending_purge_id); }},
              Case{"vider", "vider-oui", [](app::Tesmora& v) { return v.shown.confirm_empty_trash; }}}) {
            SCOPED_TRACE(c.button);
            focus(c.button);
            EXPECT_EQ(press(Qt::Key_Space), c.answer);
            EXPECT_TRUE(c.asking(view));
            EXPECT_EQ(press(Qt::Key_Escape), c.button);
            EXPECT_FALSE(c.asking(view));
            EXPECT_EQ(view.lists().trashed_notes().size(), trashed);
        }
        close_view();
    }
}

TEST_F(FocusReturn, TheDrawerGivesTheFocusBackToTheMenuButton)
{
    add_note("Seule", "texte");
    app::Tesmora& view = open_active(LAYOUTS[1]);
    view.on_show_all_notes();
    view.render();
    settle();
    struct Case
    {
        const char* what;
        int tabs; // Tabs into the drawer before Escape
    };
    for (const Case& c : {Case{"from the menu button", 0}, Case{"from inside the drawer", 2}}) {
        SCOPED_TRACE(c.what);
        focus("menu");
        press(Qt::Key_Space);
        ASSERT_TRUE(view.shown.drawer_open);
        for (int i = 0; i < c.tabs; ++i)
            press(Qt::Key_Tab);
        EXPECT_EQ(press(Qt::Key_Escape), "menu");
        EXPECT_FALSE(view.shown.drawer_open);
        EXPECT_FALSE(element("tiroir")->isVisible());
    }
    // A screen chosen in the drawer: the menu button, in the header of that screen, has the focus.
    focus("menu");
    press(Qt::Key_Space);
    focus("nav-taches");
    EXPECT_EQ(press(Qt::Key_Space), "menu");
    EXPECT_EQ(view.shown.view, lists::View::Tasks);
    EXPECT_FALSE(view.shown.drawer_open);
}

} // namespace
