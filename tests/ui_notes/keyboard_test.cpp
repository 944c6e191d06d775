// The window without a mouse: the order Tab follows through the notes screen, opening a note from the
// search field with the arrows and Enter, leaving the body editor with Tab, Space and Enter on
// a focused control, the ring a focused control draws, and what assistive technology and tooltips
// call the buttons that show only an icon, in both languages and across a live language switch.
#include "notes_fixture.h"

#include "ui/accessible_names.h"
#include "ui/kit/box.h"
#include "ui/kit/scrolling.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"
#include "ui/timeline/timeline_model.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>

#include <algorithm>
#include <functional>
#include <set>

using namespace tesmora;
using namespace tesmora::ui;

namespace {

class Keyboard : public tesmora::ui::testing::NotesTest
{
protected:
    // Presses the key on whatever has the focus and says where the focus went.
    QString press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : view_.get(), key, modifiers);
        settle();
        return focus_id();
    }

    bool shown(const char* id)
    {
        return QTest::qWaitFor(
            [&] {
                QWidget* found = element(id);
                return found && found->isVisible();
            },
            5000);
    }

    void open(app::Tesmora& view, const std::string& id)
    {
        view.open_note(id);
        view.render();
        settle();
    }
};

TEST_F(Keyboard, TabGoesFromTheListThroughTheNoteInTheOrderTheScreenShows)
{
    add_note("Autre", "rien");
    const records::Note courses = add_note("Courses", "Courses\n- pain\n- lait\nfin");
    app::Tesmora& view = open_active();
    view.on_show_all_notes();
    open(view, courses.id);
    ASSERT_TRUE(shown("b-puces-oui"));

    view.inputs.search_input->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focus_id(), "recherche");
    // Made before the screens and moved into them, the title and the body came after every banner
    // button in Qt's own chain: Tab went from the title into the body.
    const std::vector<QString> forward = {"liste-notes", "epingler",    "supprimer", "titre",
                                          "b-puces-oui", "b-puces-non", "corps"};
    for (const QString& expected : forward)
        ASSERT_EQ(press(Qt::Key_Tab), expected);
    // Back from the body with Ctrl+Shift+Tab, which leaves it even on a list line, then Shift+Tab.
    ASSERT_EQ(press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier), "b-puces-non");
    for (auto at = forward.rbegin() + 2; at != forward.rend(); ++at)
        ASSERT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), *at);
    ASSERT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), "recherche");

    // Round the whole window: each control once, the rail and the tabs before the search field.
    std::vector<QString> cycle;
    // Tab alone, the body too: a walk leaves it without writing in it.
    for (int i = 0; i < 80 && (cycle.empty() || cycle.back() != "recherche"); ++i)
        cycle.push_back(press(Qt::Key_Tab));
    ASSERT_EQ(cycle.back(), "recherche");
    EXPECT_EQ(body().text(), "Courses\n- pain\n- lait\nfin");
    EXPECT_EQ(std::set<QString>(cycle.begin(), cycle.end()).size(), cycle.size());
    const auto at = [&](const char* id) { return std::find(cycle.begin(), cycle.end(), id) - cycle.begin(); };
    for (const char* id : {"nouvelle", "nav-notes", "nav-taches", "nav-corbeille", "onglet-notes"}) {
        EXPECT_LT(at(id), at("recherche")) << id;
        EXPECT_GT(at(id), at("corps")) << id;
    }
    EXPECT_LT(at("nouvelle"), at("nav-notes"));
    EXPECT_LT(at("onglet-notes"), at("onglet-echeances"));
}

TEST_F(Keyboard, TabWalksEveryControlOfTheWindowRoundInBothLayoutsAndChangesNoNote)
{
    const std::string text = "Courses\n- [ ] pain\n- [ ] lait\n- [x] sel";
    const records::Note note = add_note("Courses", text);
    struct Page
    {
        const char* start;                // where the walk starts and must come back to
        const char* shown_by;             // the button that shows the page first, if any
        std::vector<const char*> reached; // among the controls the walk must reach
    };
    struct Layout
    {
        const char* name;
        int width, height;
        std::vector<Page> pages;
    };
    const std::vector<Layout> layouts = {
        {"wide",
         1320,
         840,
         {{"titre",
           nullptr,
           {"corps", "tache-note-1", "tache-note-2", "tache-note-3", "tout-cocher-note", "nouvelle",
            "nav-notes", "nav-taches", "nav-reglages", "recherche", "liste-notes", "epingler",
            "supprimer"}}}},
        // The narrow editor shows the text or the tasks, each as a page of its own.
        {"narrow",
         420,
         800,
         {{"titre", nullptr, {"retour", "bascule-taches", "corps", "epingler", "supprimer"}},
          {"bascule-taches",
           "bascule-taches",
           {"retour", "titre", "bascule-note", "tache-note-1", "tache-note-2", "tache-note-3",
            "tout-cocher-note"}}}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        app::Tesmora& view = open_active(layout.width, layout.height);
        view.on_show_all_notes();
        open(view, note.id);
        for (const Page& page : layout.pages) {
            SCOPED_TRACE(page.start);
            if (page.shown_by) {
                element(page.shown_by)->setFocus(Qt::TabFocusReason);
                press(Qt::Key_Space);
            }
            ASSERT_TRUE(shown(page.start));
            element(page.start)->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(focus_id(), page.start);
            for (const auto& [key, modifiers] :
                 {std::pair{Qt::Key_Tab, Qt::KeyboardModifiers(Qt::NoModifier)},
                  std::pair{Qt::Key_Backtab, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
                SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
                std::vector<QString> walk;
                for (int i = 0; i < 120 && (walk.empty() || walk.back() != page.start); ++i)
                    walk.push_back(press(key, modifiers));
                const QString walked = QStringList(walk.begin(), walk.end()).join(' ');
                ASSERT_EQ(walk.back(), page.start) << "the walk did not come round: " << walked.toStdString();
                EXPECT_EQ(std::set<QString>(walk.begin(), walk.end()).size(), walk.size())
                    << walked.toStdString();
                for (const char* id : page.reached)
                    EXPECT_NE(std::find(walk.begin(), walk.end(), id), walk.end())
                        << id << " in " << walked.toStdString();
            }
        }
        EXPECT_EQ(body().text(), text);
        // Nothing was written into the note: what is stored is what was there.
        wait_autosave();
        auto stored = other().get_note(note.id);
        ASSERT_TRUE(stored && *stored);
        EXPECT_EQ((*stored)->body, text);
        close_view();
    }
}

TEST_F(Keyboard, TheWindowOpensWithNoControlFocusedAndTabStartsAtTheFirst)
{
    add_note("Titre", "texte");
    open_active();
    // Not the new-note button, which Space would press unseen.
    EXPECT_EQ(focus_id(), "tesmora");
    EXPECT_EQ(press(Qt::Key_Tab), "nouvelle");
}

TEST_F(Keyboard, DownAndEnterInTheSearchFieldOpenANote)
{
    add_note("Premier", "un");
    add_note("Deuxième", "deux");
    add_note("Troisième", "trois");
    app::Tesmora& view = open_active();
    view.on_show_all_notes();
    view.render();
    settle();
    const std::vector<std::string> rows = visible_ids();
    ASSERT_EQ(rows.size(), 3u);

    view.inputs.search_input->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(press(Qt::Key_Down), "liste-notes");
    EXPECT_EQ(column().list()->currentIndex().row(), 0);
    press(Qt::Key_Down);
    EXPECT_EQ(column().list()->currentIndex().row(), 1);
    press(Qt::Key_Return);
    EXPECT_EQ(view.editing.open_note_id, rows[1]);
    press(Qt::Key_Up);
    press(Qt::Key_Space);
    EXPECT_EQ(view.editing.open_note_id, rows[0]);

    // Enter in the field itself opens the first note found.
    view.inputs.search_input->setFocus(Qt::TabFocusReason);
    type_into(view.inputs.search_input, QStringLiteral("trois"));
    settle();
    ASSERT_EQ(visible_ids().size(), 1u);
    press(Qt::Key_Return);
    ASSERT_TRUE(view.editing.open_note_id);
    EXPECT_EQ(*view.editing.open_note_id, visible_ids().front());
    EXPECT_EQ(focus_id(), "recherche");
}

TEST_F(Keyboard, TheTimelineGoesFromCardToCardOverTheMonthsAndOpensOne)
{
    add_note("Premier", "un");
    add_note("Deuxième", "deux");
    app::Tesmora& view = open_active();
    view.on_show_timeline();
    view.render();
    settle();
    ASSERT_TRUE(shown("fil"));
    auto* list = element<QAbstractItemView>("fil");
    const auto card = [&] { return list->currentIndex().data(kit::ELEMENT_ID_ROLE).toString(); };
    list->setFocus(Qt::TabFocusReason);
    settle();
    // The first row is the month's heading: the first card is current.
    const QString first = card();
    EXPECT_TRUE(first.startsWith("carte-")) << first.toStdString();
    press(Qt::Key_Down);
    const QString second = card();
    EXPECT_TRUE(second.startsWith("carte-")) << second.toStdString();
    EXPECT_NE(second, first);
    press(Qt::Key_Home);
    EXPECT_EQ(card(), first);
    press(Qt::Key_Down);
    const std::string note =
        list->currentIndex().data(timeline::TimelineModel::NoteIdRole).toString().toStdString();
    press(Qt::Key_Return);
    EXPECT_EQ(view.shown.view, lists::View::Notes);
    EXPECT_EQ(view.editing.open_note_id, note);
}

TEST_F(Keyboard, TheNarrowListOpensANoteAndGoesOnToItsTitle)
{
    add_note("Seule", "texte");
    app::Tesmora& view = open_active(600, 800);
    view.on_show_all_notes();
    view.render();
    settle();
    view.inputs.search_input->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(press(Qt::Key_Down), "liste-notes");
    EXPECT_EQ(press(Qt::Key_Return), "titre");
    EXPECT_TRUE(view.editing.editor_shown);
}

TEST_F(Keyboard, WithTheDrawerOpenTabGoesFromTheHeaderIntoTheDrawer)
{
    add_note("Seule", "texte");
    app::Tesmora& view = open_active(600, 800);
    view.on_show_all_notes();
    view.on_toggle_drawer();
    view.render();
    settle();
    ASSERT_TRUE(shown("tiroir"));
    element("menu")->setFocus(Qt::TabFocusReason);
    // The rail's new-note button, not the notes tab the drawer covers.
    EXPECT_EQ(press(Qt::Key_Tab), "nouvelle");
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), "menu");
    view.on_close_drawer();
    view.render();
    settle();
    EXPECT_EQ(press(Qt::Key_Tab), "onglet-notes");
}

TEST_F(Keyboard, TabGoesOnFromTheBodyAndShiftsOnlyAListLineBeingWritten)
{
    struct Case
    {
        const char* what;
        const char* text; // the body, written before Tab when `typed`, else there already
        bool typed;       // written from the keyboard, not reached by a walk with Tab
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* to;    // where the focus goes: "" for the control after the body
        const char* after; // the body then
    };
    const Case cases[] = {
        {"walk past an empty body", "", false, Qt::Key_Tab, Qt::NoModifier, "", ""},
        {"walk back to the title", "texte", false, Qt::Key_Backtab, Qt::ShiftModifier, "titre", "texte"},
        {"walk past a task line", "- [ ] lait", false, Qt::Key_Tab, Qt::NoModifier, "", "- [ ] lait"},
        {"writing prose", "bonjour", true, Qt::Key_Tab, Qt::NoModifier, "", "bonjour"},
        {"writing a task", "- [ ] lait", true, Qt::Key_Tab, Qt::NoModifier, "corps", "  - [ ] lait"},
        {"writing a bullet", "* pain", true, Qt::Key_Tab, Qt::NoModifier, "corps", "  * pain"},
        {"writing a shifted bullet", "  - pain", true, Qt::Key_Backtab, Qt::ShiftModifier, "corps", "- pain"},
        {"writing a bullet, nothing to take", "- pain", true, Qt::Key_Backtab, Qt::ShiftModifier, "titre",
         "- pain"},
        {"Ctrl+Tab on a task", "- [ ] lait", true, Qt::Key_Tab, Qt::ControlModifier, "", "- [ ] lait"},
        {"Ctrl+Shift+Tab on a task", "- [ ] lait", true, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier,
         "titre", "- [ ] lait"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const records::Note note = add_note("Titre", c.typed ? "" : c.text);
        app::Tesmora& view = open_active();
        view.on_show_all_notes();
        open(view, note.id);
        if (c.typed) {
            type_in_body(QString::fromUtf8(c.text));
        } else {
            body().setFocus(Qt::TabFocusReason);
            body().moveCursor(QTextCursor::End);
        }
        ASSERT_EQ(focus_id(), "corps");
        const QString to = press(c.key, c.modifiers);
        if (*c.to)
            EXPECT_EQ(to, c.to);
        else
            EXPECT_TRUE(to != "corps" && to != "(none)" && to != "tesmora") << to.toStdString();
        EXPECT_EQ(body().text(), c.after);
        close_view();
    }
}

TEST_F(Keyboard, SpaceAndEnterActOnTheFocusedControl)
{
    const records::Note note = add_note("Titre", "- [ ] appeler");
    struct Case
    {
        const char* id;
        Qt::Key key;
        std::function<bool(app::Tesmora&)> done;
    };
    const std::vector<Case> cases = {
        {"epingler", Qt::Key_Space,
         [&](app::Tesmora& v) { return v.lists().notes().size() == 1 && v.lists().notes().front().pinned; }},
        {"supprimer", Qt::Key_Return, [](app::Tesmora& v) { return v.shown.confirm_trash_note; }},
        {"nav-taches", Qt::Key_Enter, [](app::Tesmora& v) { return v.shown.view == lists::View::Tasks; }},
        {"onglet-echeances", Qt::Key_Space, [](app::Tesmora& v) { return v.shown.due_tab; }},
        {"nouvelle", Qt::Key_Return, [](app::Tesmora& v) { return v.lists().notes().size() == 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        app::Tesmora& view = open_active();
        view.on_show_all_notes();
        open(view, note.id);
        ASSERT_TRUE(shown(c.id));
        element(c.id)->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(focus_id(), c.id);
        press(c.key);
        EXPECT_TRUE(c.done(view));
        close_view();
    }
}

TEST_F(Keyboard, AControlStaysFocusedWhenItsPartIsBuiltAgain)
{
    const records::Note note = add_note("Titre", "- [ ] appeler\n- [ ] écrire");
    app::Tesmora& view = open_active();
    view.on_show_tasks();
    view.on_tasks_filter_all();
    view.render();
    settle();
    ASSERT_TRUE(shown("f-faites"));
    element("f-faites")->setFocus(Qt::TabFocusReason);
    // The chips are made again for the new filter: the focus follows to the new one.
    press(Qt::Key_Space);
    EXPECT_EQ(view.shown.tasks_filter, lists::TasksFilter::Done);
    ASSERT_TRUE(QTest::qWaitFor([] { return focus_id() == "f-faites"; }, 2000)) << focus_id().toStdString();
    // The arrows walk the chips.
    EXPECT_EQ(press(Qt::Key_Right), "f-toutes");
    EXPECT_EQ(press(Qt::Key_Left), "f-faites");
    EXPECT_EQ(press(Qt::Key_Left), "f-afaire");

    // A task ticked from the keyboard: its note's group is made again, the focus stays on its row;
    // under "À faire" the row goes, and the focus goes to the row now in its place.
    view.on_tasks_filter_all();
    view.render();
    settle();
    const std::string first = "t-" + note.id + "-0", second = "t-" + note.id + "-1";
    ASSERT_TRUE(shown(first.c_str()));
    element(first.c_str())->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.counters.tasks_done == 1; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return focus_id() == first.c_str(); }, 2000))
        << focus_id().toStdString();
    // Its state is said along with its text: a ticked box.
    QAccessibleInterface* ticked = QAccessible::queryAccessibleInterface(element(first.c_str()));
    EXPECT_EQ(ticked->role(), QAccessible::CheckBox);
    EXPECT_TRUE(ticked->state().checked);
    view.on_tasks_filter_todo();
    view.render();
    settle();
    ASSERT_TRUE(shown(second.c_str()));
    element(second.c_str())->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.counters.tasks_done == 2; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([] { return focus_id() != "(none)"; }, 2000));
}

// Whether the widget, grabbed while it has the focus, shows pixels of the ring's colour that it does
// not show without the focus.
bool draws_ring(QWidget& widget, const QColor& ring)
{
    const auto count = [&](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor(image.pixel(x, y)).rgb() == ring.rgb()) ++n;
        return n;
    };
    widget.clearFocus();
    QApplication::processEvents();
    const int without = count(widget.grab().toImage());
    widget.setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const int with = count(widget.grab().toImage());
    return with > without + 20;
}

TEST_F(Keyboard, FocusedControlsDrawARingThatShowsAgainstTheirFill)
{
    const records::Note tasks = add_note("Titre", "#maison texte\n- [ ] appeler", "Dossier");
    app::Tesmora& view = open_active();
    view.on_show_all_notes();
    view.render();
    settle();
    struct Case
    {
        const char* id;
        QColor ring;
    };
    // "+" is filled with the accent: its ring is white.
    for (const Case& c :
         {Case{"nouvelle", theme::PALETTE.text()}, Case{"dossier-0", theme::PALETTE.focus_ring()},
          Case{"tag-0", theme::PALETTE.focus_ring()}, Case{"onglet-notes", theme::PALETTE.focus_ring()}}) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(shown(c.id));
        EXPECT_TRUE(draws_ring(*element(c.id), c.ring));
    }
    // The list rings its current row.
    view.inputs.search_input->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    EXPECT_TRUE(draws_ring(*column().list(), theme::PALETTE.focus_ring()));

    view.on_show_tasks();
    view.render();
    settle();
    for (const std::string& id : {std::string("f-afaire"), std::string("f-toutes"), "t-" + tasks.id + "-1"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(shown(id.c_str()));
        EXPECT_TRUE(draws_ring(*element(id.c_str()), theme::PALETTE.focus_ring()));
    }
}

TEST_F(Keyboard, IconButtonsAreNamedInTheInterfaceLanguageAndFollowASwitch)
{
    const records::Note note = add_note("Titre", "texte");
    struct Case
    {
        const char* id;
        bool narrow;
        bool editor;
        const char* fr;
        const char* en;
    };
    const std::vector<Case> cases = {
        {"epingler", false, true, "Épingler", "Pin"},
        {"supprimer", false, true, "Mettre à la corbeille", "Move to trash"},
        {"nouvelle", false, false, "Nouvelle note", "New note"},
        {"menu", true, false, "Menu", "Menu"},
        {"nouvelle-verre", true, false, "Nouvelle note", "New note"},
        {"retour", true, true, "Retour à la liste", "Back to the list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        app::Tesmora& view = open_active(c.narrow ? 600 : 1320, 840);
        view.on_show_all_notes();
        if (c.editor) open(view, note.id);
        view.render();
        settle();
        ASSERT_TRUE(shown(c.id));
        QWidget& button = *element(c.id);
        for (const char* lang : {"fr", "en", "fr"}) {
            SCOPED_TRACE(lang);
            view.on_set_language(lang);
            view.render();
            settle();
            const QString expected = QString::fromUtf8(std::string_view(lang) == "fr" ? c.fr : c.en);
            ui::testing::expect_announced_as(button, expected);
        }
        close_view();
    }
}

TEST_F(Keyboard, ThePinButtonSaysWhatItWillDo)
{
    records::Note note = add_note("Titre", "texte");
    note.pinned = true;
    ASSERT_TRUE(other().save_note(note));
    app::Tesmora& view = open_active();
    view.on_show_all_notes();
    open(view, note.id);
    ASSERT_TRUE(shown("epingler"));
    EXPECT_EQ(ui::testing::announced(*element("epingler")).first, QStringLiteral("Désépingler"));
}

TEST_F(Keyboard, NoClickableBoxOfAnyScreenIsAnnouncedByItsElementId)
{
    const records::Note note = add_note("Titre", "#maison texte\n- [ ] appeler", "Dossier");
    const records::Note gone = add_note("Vieux", "texte");
    ASSERT_TRUE(other().trash_note(gone.id));
    struct Screen
    {
        const char* name;
        std::function<void(app::Tesmora&)> show;
    };
    const std::vector<Screen> screens = {
        {"notes",
         [&](app::Tesmora& v) {
             v.on_show_all_notes();
             v.open_note(note.id);
         }},
        {"tasks", [](app::Tesmora& v) { v.on_show_tasks(); }},
        {"timeline", [](app::Tesmora& v) { v.on_show_timeline(); }},
        {"trash", [](app::Tesmora& v) { v.on_show_trash(); }},
        {"settings", [](app::Tesmora& v) { v.on_show_settings(); }},
    };
    for (const char* lang : {"fr", "en"}) {
        for (const Screen& screen : screens) {
            SCOPED_TRACE(std::string(lang) + " " + screen.name);
            app::Tesmora& view = open_active();
            view.on_set_language(lang);
            screen.show(view);
            view.render();
            settle();
            const int named = ui::testing::expect_clickable_boxes_named(view);
            EXPECT_GT(named, 5);
            close_view();
        }
    }
}

} // namespace
