// The notes workspace as a screen reader reads it, through Qt's accessibility interfaces (the tree an
// AT-SPI client walks), in French and in English: the window is a frame; the rail and the tabs say
// which screen and which tab are shown; the notes list's rows say their date and tasks and the open
// note's row is the selected one; one object is focused at a time; the hashtag completion is part of
// the window; toasts are notifications that say their message; each "Restaurer" and each answer of a
// question says which note it acts on; the editor's folder and the narrow header's title are named;
// the body says how Tab leaves it.
#include "notes_fixture.h"

#include "ui/accessible_tree.h"
#include "ui/body/completion_menu.h"
#include "ui/notes/row_texts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>

#include <algorithm>

using namespace tesmora;
using namespace tesmora::ui;
using ui::testing::accessible;
using ui::testing::described;

namespace {

// One language to run a test in: the code given to on_set_language, and the flag that pick and the
// expected strings use. The two must agree, or a right text is compared with the other language's.
struct Language
{
    const char* lang;
    bool english;
};
// French comes first because the tests that run in one language take LANGUAGES[0] and expect
// French texts such as "Note restaurée".
constexpr Language LANGUAGES[] = {{"fr", false}, {"en", true}};

// The text expected in this language: with the "en" row, pick(language, "Échéances", "Due") gives
// "Due". Both literals are UTF-8, hence fromUtf8 for the accents and quotation marks.
QString pick(const Language& language, const char* fr, const char* en)
{
    return QString::fromUtf8(language.english ? en : fr);
}

class AccessibleTree : public ui::testing::NotesTest
{
protected:
    // Opens a window, makes it active and switches it to the language before anything is read. A
    // test that loops over the languages calls close_view at the end of each pass, so each pass
    // starts from a new window.
    app::Tesmora& open_in(const Language& language, int width = 1320, int height = 840)
    {
        app::Tesmora& view = open_view(width, height);
        // Qt gives the keyboard focus only to a widget of the active window. Without this step
        // QApplication::focusWidget() could be null and the focus checks would have nothing to
        // look at.
        QApplication::setActiveWindow(&view);
        // EXPECT and not ASSERT: an ASSERT returns with no value, which a function that returns a
        // reference cannot do.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        view.on_set_language(language.lang);
        view.render();
        settle();
        return view;
    }

    // The tests call the view's handlers directly, so what they changed must be drawn and settled
    // before the accessible tree is read. Each check after a handler goes through here first.
    void show(app::Tesmora& view)
    {
        view.render();
        settle();
    }

    // The accessible object of the widget with this id. A missing widget records a failure that
    // names the id and gives null, so the caller can stop with ASSERT_NE.
    QAccessibleInterface* of(const char* id)
    {
        QWidget* widget = element(id);
        EXPECT_NE(widget, nullptr) << id;
        return widget ? accessible(*widget) : nullptr;
    }

    // The object is one a reader reaches from the window.
    bool in_tree(QAccessibleInterface* node)
    {
        // The tree is walked anew at each call, so the answer holds for what is shown now. The
        // search is by pointer: an object with the same role and name elsewhere does not count,
        // and a null node is simply not in the tree.
        const auto tree = ui::testing::tree_of(*view_);
        return node && std::find(tree.begin(), tree.end(), node) != tree.end();
    }
};

TEST_F(AccessibleTree, TheWindowIsAFrameAndTheRailAndTheTabsSayWhatIsShown)
{
    // One task left to do: it is the 1 of "Tâches 1" and "Tasks 1" below.
    add_note("Courses", "- [ ] lait");
    for (const Language& language : LANGUAGES) {
        SCOPED_TRACE(language.lang);
        app::Tesmora& view = open_in(language);
        QAccessibleInterface* window = accessible(view);
        EXPECT_EQ(window->role(), QAccessible::Window);
        EXPECT_EQ(window->text(QAccessible::Name), "Tesmora");

        // A move to a screen, and the id of the one rail item that must be checked after it.
        struct Case
        {
            std::function<void(app::Tesmora&)> go;
            const char* lit;
        };
        // All six items are read after each move, so a screen that lights its own item but leaves
        // the previous one lit fails too.
        const char* rail[] = {"nav-temps",  "nav-notes",     "nav-taches",
                              "nav-photos", "nav-corbeille", "nav-reglages"};
        for (const Case& c : {Case{[](app::Tesmora& v) { v.on_show_all_notes(); }, "nav-notes"},
                              Case{[](app::Tesmora& v) { v.on_show_tasks(); }, "nav-taches"},
                              Case{[](app::Tesmora& v) { v.on_show_trash(); }, "nav-corbeille"}}) {
            SCOPED_TRACE(c.lit);
            c.go(view);
            show(view);
            for (const char* id : rail) {
                QAccessibleInterface* item = of(id);
                ASSERT_NE(item, nullptr);
                EXPECT_TRUE(in_tree(item)) << id;
                EXPECT_EQ(item->role(), QAccessible::RadioButton) << id;
                EXPECT_TRUE(item->state().checkable) << id;
                // The string_view compares the characters; two const char* compared with == would
                // compare addresses.
                EXPECT_EQ(item->state().checked, std::string_view(id) == c.lit) << id;
                // Read by its name: the label and the count it is drawn with are not read again.
                EXPECT_EQ(item->childCount(), 0) << id;
            }
        }
        // Read while the trash is still the screen shown: the count belongs to the rail, not to
        // the tasks screen.
        EXPECT_EQ(of("nav-taches")->text(QAccessible::Name), pick(language, "Tâches 1", "Tasks 1"));

        view.on_show_all_notes();
        show(view);
        // Both tabs are fetched once and read again after on_due_tab, so the same objects must
        // report the new state when the shown tab changes.
        QAccessibleInterface* notes = of("onglet-notes");
        QAccessibleInterface* due = of("onglet-echeances");
        EXPECT_EQ(notes->role(), QAccessible::PageTab);
        EXPECT_EQ(notes->parent()->role(), QAccessible::PageTabList);
        // The badge's count is hidden at zero: it is not said either.
        EXPECT_EQ(notes->text(QAccessible::Name), "Notes");
        EXPECT_EQ(due->text(QAccessible::Name), pick(language, "Échéances", "Due"));
        EXPECT_TRUE(notes->state().selected);
        EXPECT_FALSE(due->state().selected);
        view.on_due_tab();
        show(view);
        EXPECT_FALSE(notes->state().selected);
        EXPECT_TRUE(due->state().selected);
        close_view();
    }
}

TEST_F(AccessibleTree, NoteRowsSayTheirDateAndTasksAndTheOpenNotesRowIsSelected)
{
    // Three tasks with one checked, in a folder: these give "1 of 3 tasks done" and "folder
    // Maison" in the row's name.
    const records::Note shopping = add_note("Courses", "- [x] pain\n- [ ] lait\n- [ ] oeufs", "Maison");
    const records::Note other_note = add_note("Lettre", "Madame, Monsieur");
    for (const Language& language : LANGUAGES) {
        SCOPED_TRACE(language.lang);
        app::Tesmora& view = open_in(language);
        view.on_show_all_notes();
        view.open_note(shopping.id);
        show(view);
        QAccessibleInterface* list = of("liste-notes");
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(in_tree(list));
        EXPECT_EQ(list->role(), QAccessible::List);
        EXPECT_EQ(list->text(QAccessible::Name), "Notes");
        ASSERT_EQ(list->childCount(), 2);

        // The expected time comes from the note's own modification time through the label
        // function, so the test does not depend on the hour it runs at.
        const QString time = QString::fromStdString(notes::short_time_label(shopping.modified));
        const QString expected = language.english
                                     ? "Courses, " + time + ", folder Maison, 1 of 3 tasks done"
                                     : "Courses, " + time + ", dossier Maison, 1 tâche faite sur 3";
        QAccessibleInterface* open_row = nullptr;
        QAccessibleInterface* other_row = nullptr;
        // Rows are recognised by the start of their name, since their order is not what is tested.
        // The links must agree both ways: a row's parent is the list, and the list finds the row
        // at the index it was asked for.
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* row = list->child(i);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->role(), QAccessible::ListItem);
            EXPECT_EQ(row->parent(), list);
            EXPECT_EQ(list->indexOfChild(row), i);
            if (row->text(QAccessible::Name).startsWith("Courses")) open_row = row;
            if (row->text(QAccessible::Name).startsWith("Lettre")) other_row = row;
        }
        ASSERT_NE(open_row, nullptr);
        ASSERT_NE(other_row, nullptr);
        EXPECT_EQ(open_row->text(QAccessible::Name), expected);
        EXPECT_EQ(other_row->text(QAccessible::Description), "Madame, Monsieur");
        EXPECT_TRUE(open_row->state().selected);
        EXPECT_FALSE(other_row->state().selected);

        // Another note opened: the selection follows.
        view.open_note(other_note.id);
        show(view);
        // At most one row is selected; the loop below then says which. It asks the list for its
        // rows again instead of using the pointers taken before the render.
        EXPECT_FALSE(list->child(0)->state().selected && list->child(1)->state().selected);
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* row = list->child(i);
            // One check for both rows: true is expected for "Lettre" and false for "Courses".
            EXPECT_EQ(row->state().selected, row->text(QAccessible::Name).startsWith("Lettre"));
        }
        close_view();
    }
}

TEST_F(AccessibleTree, OneObjectHasTheFocusAtATime)
{
    add_note("Premier", "un");
    add_note("Deuxième", "deux");
    app::Tesmora& view = open_in(LANGUAGES[0]);
    view.on_show_all_notes();
    show(view);
    // Down in the search field moves the focus into the list, which gives it a current row.
    view.inputs.search_input->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view.inputs.search_input, Qt::Key_Down);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), column().list());
    // The name is taken from the model's current row, so the test need not know which note comes
    // first. An empty name would let the comparison below pass without proving anything, hence the
    // ASSERT.
    const QString current = column().list()->currentIndex().data(Qt::AccessibleTextRole).toString();
    ASSERT_FALSE(current.isEmpty());
    // Qt's focus widget is the whole list, but the reader must be told of the row: the single
    // focused object is a ListItem, and the list itself does not count as a second one.
    auto focused = ui::testing::focused_objects(view);
    ASSERT_EQ(focused.size(), 1u) << described(focused.empty() ? nullptr : focused.back());
    EXPECT_EQ(focused.front()->role(), QAccessible::ListItem);
    EXPECT_EQ(focused.front()->text(QAccessible::Name), current);

    // The list left: its current row keeps its ring's place, not the focus.
    QTest::keyClick(column().list(), Qt::Key_Tab);
    settle();
    ASSERT_NE(QApplication::focusWidget(), column().list());
    focused = ui::testing::focused_objects(view);
    ASSERT_EQ(focused.size(), 1u) << described(focused.empty() ? nullptr : focused.back());
    EXPECT_EQ(focused.front(), accessible(*QApplication::focusWidget()));
}

TEST_F(AccessibleTree, TheHashtagCompletionAndItsItemsArePartOfTheWindow)
{
    // Three tags that start with "pro", each used once, which gives the ", 1" after each name.
    // "#projet" is also the start of "#projet2", and both must be offered.
    add_note("Tags", "#projet #programme #projet2");
    const records::Note note = add_note("Brouillon", "texte");
    for (const Language& language : LANGUAGES) {
        SCOPED_TRACE(language.lang);
        app::Tesmora& view = open_in(language);
        view.on_show_all_notes();
        view.open_note(note.id);
        show(view);
        body().moveCursor(QTextCursor::End);
        // The space in front matters: without it the text would read "texte#pro", with the sign in
        // the middle of a word.
        type_in_body(QStringLiteral(" #pro"));
        body::CompletionMenu* menu = body().completion_menu();
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->visible(); }, 5000));
        QAccessibleInterface* popup = ui::testing::the_one(
            view, QAccessible::List, pick(language, "Hashtags proposés", "Suggested hashtags"));
        ASSERT_NE(popup, nullptr);
        // A completer's popup is a window of its own for Qt; its accessible parent must still be
        // the main window, or a walk from there would not reach it.
        EXPECT_EQ(popup->parent(), accessible(view));
        QStringList items;
        for (int i = 0; i < popup->childCount(); ++i)
            items << popup->child(i)->text(QAccessible::Name);
        // Sorted because the order of the suggestions is not tested here. "#projet, 1" comes
        // before "#projet2, 1" since the comma sorts before the digit 2.
        items.sort();
        EXPECT_EQ(items, QStringList({"#programme, 1", "#projet, 1", "#projet2, 1"}));
        // The item the menu lights is the selected one, while the focus stays in the text.
        QAbstractItemView* shown = menu->completer()->popup();
        // The first pass reads the row lit when the menu opens, the second the row lit after one
        // Down. The selection must follow the view's current row, which is read anew in each pass.
        for (int step = 0; step < 2; ++step) {
            SCOPED_TRACE(step);
            const int lit = shown->currentIndex().row();
            ASSERT_GE(lit, 0);
            for (int i = 0; i < popup->childCount(); ++i) {
                EXPECT_EQ(popup->child(i)->state().selected, i == lit) << i;
                EXPECT_FALSE(popup->child(i)->state().focused) << i;
            }
            // Only the text (Qt counts its viewport, the text's own part, as focused with it).
            for (QAccessibleInterface* focused : ui::testing::focused_objects(view)) {
                EXPECT_TRUE(focused == accessible(body()) || focused->parent() == accessible(body()))
                    << described(focused);
            }
            // The key goes to the popup, whose current row it moves, and not to the body.
            QTest::keyClick(shown, Qt::Key_Down);
            settle();
        }

        menu->hide();
        settle();
        // Once hidden, the list must leave the tree: a reader would otherwise still find
        // suggestions that are no longer on screen.
        EXPECT_TRUE(ui::testing::shown_with(view, QAccessible::List,
                                            pick(language, "Hashtags proposés", "Suggested hashtags"))
                        .empty());
        close_view();
    }
}

TEST_F(AccessibleTree, ToastsAreNotificationsThatSayTheirMessage)
{
    add_note("Titre", "texte");
    app::Tesmora& view = open_in(LANGUAGES[0]);
    QWidget* toast = element("toast");
    ASSERT_NE(toast, nullptr);
    // Two messages in a row on the same widget: the second must replace the first in the
    // notification's name, not only in what is drawn.
    for (const char* message : {"Note restaurée", "Note mise à la corbeille"}) {
        view.show_toast(message);
        show(view);
        QAccessibleInterface* shown = ui::testing::the_one(view, QAccessible::Notification, message);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown, accessible(*toast));
        EXPECT_EQ(shown->childCount(), 0);
    }
}

TEST_F(AccessibleTree, EachRestoreAndEachAnswerSaysWhichNoteItActsOn)
{
    // Two notes in the trash, so that a name that does not say its note would be the same on both
    // buttons.
    for (const char* title : {"Ancien", "Vieux"}) {
        const records::Note gone = add_note(title, "texte");
        ASSERT_TRUE(other().trash_note(gone.id));
    }
    const records::Note open = add_note("Courses", "lait");
    for (const Language& language : LANGUAGES) {
        SCOPED_TRACE(language.lang);
        app::Tesmora& view = open_in(language);
        view.on_show_trash();
        show(view);
        QStringList restores;
        for (const char* id : {"restaurer-0", "restaurer-1"}) {
            ASSERT_NE(of(id), nullptr);
            EXPECT_TRUE(in_tree(of(id)));
            restores << of(id)->text(QAccessible::Name);
        }
        // Which note stands in row 0 is not tested, so the names are sorted before they are
        // compared.
        restores.sort();
        EXPECT_EQ(restores, language.english ? QStringList({"Restore “Ancien”", "Restore “Vieux”"})
                                             : QStringList({"Restaurer «\u00a0Ancien\u00a0»",
                                                            "Restaurer «\u00a0Vieux\u00a0»"}));
        EXPECT_NE(of("purger-0")->text(QAccessible::Name), of("purger-1")->text(QAccessible::Name));

        view.on_show_all_notes();
        view.open_note(open.id);
        // The question is only asked, never answered, so the note is still there to open in the
        // second language.
        view.on_ask_trash_note();
        show(view);
        EXPECT_EQ(of("supprimer-oui")->text(QAccessible::Name),
                  pick(language, "Oui «\u00a0Courses\u00a0»", "Yes “Courses”"));
        close_view();
    }
}

TEST_F(AccessibleTree, TheEditorsFolderAndTheNarrowHeadersTitleAreNamed)
{
    const records::Note note = add_note("Réunion", "texte", "Travail/Projets/2024");
    for (const Language& language : LANGUAGES) {
        SCOPED_TRACE(language.lang);
        app::Tesmora& view = open_in(language);
        view.on_show_all_notes();
        view.open_note(note.id);
        show(view);
        // The header shows the path cut ("…/Projets/2024"); the reader hears all of it.
        EXPECT_EQ(ui::testing::shown_with(
                      view, QAccessible::StaticText,
                      pick(language, "Dossier : Travail/Projets/2024", "Folder: Travail/Projets/2024"))
                      .size(),
                  1u);
        close_view();

        // A second window in the same pass, 420 px wide, for the narrow layout's header. The wide
        // one is closed first, since the fixture's helpers look at the window that is open.
        app::Tesmora& narrow = open_in(language, 420, 800);
        narrow.on_show_tasks();
        show(narrow);
        QAccessibleInterface* title = of("entete-titre");
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(in_tree(title));
        EXPECT_EQ(title->role(), QAccessible::Heading);
        EXPECT_EQ(title->text(QAccessible::Name), pick(language, "Tâches", "Tasks"));
        close_view();
    }
}

TEST_F(AccessibleTree, TheBodySaysHowTabLeavesIt)
{
    const records::Note note = add_note("Courses", "- [ ] lait");
    for (const Language& language : LANGUAGES) {
        SCOPED_TRACE(language.lang);
        app::Tesmora& view = open_in(language);
        view.on_show_all_notes();
        view.open_note(note.id);
        show(view);
        const QString description = accessible(body())->text(QAccessible::Description);
        // Only the start is fixed, so that a reader hears first what Tab does; the rest may be
        // worded freely as long as it names Ctrl+Tab.
        EXPECT_TRUE(description.startsWith(
            pick(language, "Tab passe au contrôle suivant", "Tab moves to the next control")))
            << description.toStdString();
        EXPECT_TRUE(description.contains("Ctrl+Tab")) << description.toStdString();
        close_view();
    }
}

} // namespace
