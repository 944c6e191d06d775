// The open note's own task list in the editor pane.
#include "ui/view_fixture.h"

#include "ui/body/body_editor.h"
#include "ui/kit/scrolling.h"
#include "ui/theme/theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace tesmora::ui::app::testing {
namespace {

// Row ids carry the zero-based line of the task in the note's body, not its rank among the tasks:
// in "intro\n- [ ] un" the first task is `tache-note-1`. Lines added or removed above a task
// therefore change its id.
class NoteTaskListTest : public ViewTest
{
protected:
    // The default width gives the wide layout, with the list under the editor; the tests pass 500
    // for the narrow one.
    Tesmora& open_note_view(const store::Note& note, int width = 1320)
    {
        Tesmora& v = open_view(width);
        v.open_note(note.id);
        settle();
        return v;
    }

    // False both for an element that does not exist and for one that is hidden.
    bool shown(const char* id)
    {
        QWidget* widget = element(id);
        return widget && widget->isVisible();
    }

    // Finds the label by its fixed beginning and returns it whole, with the count of done tasks
    // over all tasks. Empty when there is no list or no such label.
    QString heading()
    {
        QWidget* list = element("taches-note");
        if (!list) return {};
        for (auto* label : list->findChildren<QLabel*>()) {
            if (label->text().startsWith(QStringLiteral("Tâches de la note"))) return label->text();
        }
        return {};
    }
};

TEST_F(NoteTaskListTest, WideLayoutListsTheTasksUnderTheEditor)
{
    store::Note note = add_note("Liste", "intro\n- [ ] un\n- [x] deux");
    open_note_view(note);
    EXPECT_TRUE(shown("taches-note"));
    EXPECT_FALSE(shown("bascule-taches"));
    EXPECT_EQ(heading(), QStringLiteral("Tâches de la note · 1/2"));
    EXPECT_TRUE(shown("tache-note-1"));
    EXPECT_TRUE(shown("tache-note-2"));
    // With one task left open the mark-all button is not offered.
    EXPECT_FALSE(shown("tout-cocher-note"));
    EXPECT_LE(element("taches-note")->height(), 180);
}

TEST_F(NoteTaskListTest, TickingARowChangesTheEditorAndSavesWithTheTyping)
{
    store::Note note = add_note("Liste", "- [ ] un\n- [ ] deux\n- [ ] trois");
    Tesmora& v = open_note_view(note);
    // Changes the editor without saving, so the editor and the store differ when the row is
    // clicked.
    body::as_body(v.inputs.body_editor).set_text("- [ ] un\n- [ ] deux\n- [ ] trois\ntapé");
    settle(); // the new render lists from the editor's text
    click("tache-note-1");
    EXPECT_EQ(v.editor_body(), "- [ ] un\n- [x] deux\n- [ ] trois\ntapé");
    // Read back from the store, not from the view: the tick must have saved the typed line along
    // with the checkbox.
    auto stored = other().get_note(note.id);
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->body, "- [ ] un\n- [x] deux\n- [ ] trois\ntapé");
    // One save covered both changes, so nothing is left waiting.
    EXPECT_FALSE(v.editing.dirty);
}

TEST_F(NoteTaskListTest, MarkAllDoneInTheEditor)
{
    store::Note note = add_note("Liste", "- [ ] un\n- [ ] deux\n- [ ] trois");
    Tesmora& v = open_note_view(note);
    click("tout-cocher-note");
    EXPECT_EQ(v.editor_body(), "- [x] un\n- [x] deux\n- [x] trois");
    ASSERT_TRUE(v.message.toast);
    EXPECT_EQ(*v.message.toast, "Toutes les tâches sont faites");
    // With no open task left, the button goes away.
    EXPECT_FALSE(shown("tout-cocher-note"));
    EXPECT_EQ(heading(), QStringLiteral("Tâches de la note · 3/3"));
}

TEST_F(NoteTaskListTest, NewTaskLineTypedShowsBeforeTheSave)
{
    store::Note note = add_note("Liste", "texte");
    Tesmora& v = open_note_view(note);
    // A note without tasks shows no list at all, not an empty one.
    EXPECT_FALSE(shown("taches-note"));
    body::as_body(v.inputs.body_editor).set_text("texte\n- [ ] nouvelle");
    settle();
    EXPECT_TRUE(shown("tache-note-1"));
}

TEST_F(NoteTaskListTest, TypingRemakesOnlyTheRowsThatChanged)
{
    store::Note note = add_note("Liste", "- [ ] un\n- [ ] deux\n- [ ] trois");
    Tesmora& v = open_note_view(note);
    // Kept to compare addresses later: the same pointer under an id means that the row was reused
    // and not made again.
    QWidget* first = element("tache-note-0");
    QWidget* third = element("tache-note-2");
    ASSERT_TRUE(first && third);

    // A letter typed in the second task: the other rows stay the widgets they were.
    body::as_body(v.inputs.body_editor).set_text("- [ ] un\n- [ ] deuxx\n- [ ] trois");
    settle();
    EXPECT_EQ(element("tache-note-0"), first);
    EXPECT_EQ(element("tache-note-2"), third);
    ASSERT_TRUE(element("tache-note-1"));
    EXPECT_EQ(element("tache-note-1")->findChild<QLabel*>(QStringLiteral("texte-tache"))->text(),
              QStringLiteral("deuxx"));

    // A line typed above every task moves them down: same rows, new ids, and a click ticks the
    // line the row stands for now.
    body::as_body(v.inputs.body_editor).set_text("titre\n- [ ] un\n- [ ] deuxx\n- [ ] trois");
    settle();
    EXPECT_EQ(element("tache-note-1"), first);
    EXPECT_EQ(element("tache-note-3"), third);
    EXPECT_FALSE(element("tache-note-0"));
    click("tache-note-3");
    EXPECT_EQ(v.editor_body(), "titre\n- [ ] un\n- [ ] deuxx\n- [x] trois");
    EXPECT_EQ(heading(), QStringLiteral("Tâches de la note · 1/3"));
    EXPECT_TRUE(shown("tache-note-3"));
}

TEST_F(NoteTaskListTest, TasksAddedOrRemovedKeepTheRowsOfTheOthers)
{
    // A row that must survive the edit: its id before, and the id the same widget must have after.
    struct Kept
    {
        const char* before;
        const char* after;
    };
    struct Case
    {
        const char* name;
        const char* body;
        std::vector<Kept> kept;
        std::vector<const char*> made; // ids of rows made for the new lines
        // Rows in the whole list after the edit, kept and made together.
        std::size_t rows;
    };
    const Case cases[] = {
        {"one removed",
         "- [ ] a\n- [ ] c\n- [ ] d",
         {{"tache-note-0", "tache-note-0"},
          {"tache-note-2", "tache-note-1"},
          {"tache-note-3", "tache-note-2"}},
         {},
         3},
        {"one added",
         "- [ ] a\n- [ ] b\n- [ ] x\n- [ ] c\n- [ ] d",
         {{"tache-note-0", "tache-note-0"},
          {"tache-note-1", "tache-note-1"},
          {"tache-note-2", "tache-note-3"},
          {"tache-note-3", "tache-note-4"}},
         {"tache-note-2"},
         5},
        {"one made two",
         "- [ ] a\n- [ ] y\n- [ ] z\n- [ ] c\n- [ ] d",
         {{"tache-note-0", "tache-note-0"},
          {"tache-note-2", "tache-note-3"},
          {"tache-note-3", "tache-note-4"}},
         {"tache-note-1", "tache-note-2"},
         5},
        {"the last removed",
         "- [ ] a\n- [ ] b\n- [ ] c",
         {{"tache-note-0", "tache-note-0"},
          {"tache-note-1", "tache-note-1"},
          {"tache-note-2", "tache-note-2"}},
         {},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store::Note note = add_note("Liste", "- [ ] a\n- [ ] b\n- [ ] c\n- [ ] d");
        Tesmora& v = open_note_view(note);
        // Looked up before the edit, while the old ids still apply; the order is that of `kept`,
        // so both share an index below.
        std::vector<QWidget*> before;
        for (const Kept& k : c.kept)
            before.push_back(element(k.before));
        body::as_body(v.inputs.body_editor).set_text(c.body);
        settle();
        for (std::size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(element(c.kept[i].after), before[i]) << c.kept[i].before;
        for (const char* id : c.made) {
            QWidget* row = element(id);
            ASSERT_TRUE(row) << id;
            // A made row must not be one of the kept widgets under another id.
            EXPECT_EQ(std::find(before.begin(), before.end(), row), before.end()) << id;
        }
        std::size_t rows = 0;
        // The search also returns the widgets inside each row; the id prefix leaves the rows alone
        // to be counted.
        for (QWidget* row : element("taches-note")->findChildren<QWidget*>()) {
            if (row->objectName().startsWith(QLatin1String("tache-note-"))) ++rows;
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(heading(), QStringLiteral("Tâches de la note · 0/%1").arg(c.rows));
        // The next case opens its own note in a new view.
        close_view();
    }
}

TEST_F(NoteTaskListTest, NarrowLayoutSwitchesBetweenTextAndTasks)
{
    store::Note note = add_note("Liste", "- [ ] un\n- [x] deux");
    Tesmora& v = open_note_view(note, 500);
    // The rest means nothing in the wide layout, so the test stops if 500 pixels did not give the
    // narrow one.
    ASSERT_TRUE(v.shown.narrow);
    EXPECT_TRUE(shown("bascule-note"));
    EXPECT_TRUE(shown("bascule-taches"));
    // The note opens on its text; the tasks wait behind the switch.
    EXPECT_FALSE(shown("taches-note"));
    EXPECT_TRUE(v.inputs.body_editor->isVisible());
    click("bascule-taches");
    EXPECT_TRUE(shown("taches-note"));
    // The list takes the editor's place here instead of sitting under it.
    EXPECT_FALSE(v.inputs.body_editor->isVisible());
    click("bascule-note");
    EXPECT_FALSE(shown("taches-note"));
    EXPECT_TRUE(v.inputs.body_editor->isVisible());
    // Being hidden and shown again left the editor's text as it was.
    EXPECT_EQ(v.editor_body(), "- [ ] un\n- [x] deux");
}

TEST_F(NoteTaskListTest, NarrowLayoutWithoutTasksShowsNoSwitch)
{
    store::Note note = add_note("Liste", "texte");
    Tesmora& v = open_note_view(note, 500);
    // Set directly, because without tasks there is no switch to click. Even with the tasks side
    // chosen, the text must stay in view, or the user would have an empty pane and no way back.
    v.editing.note_tasks_shown = true;
    v.render();
    EXPECT_FALSE(shown("bascule-taches"));
    EXPECT_FALSE(shown("taches-note"));
    EXPECT_TRUE(v.inputs.body_editor->isVisible());
}

TEST_F(NoteTaskListTest, UnderTheEditorTheListIsAsTallAsItsRowsUpTo180Pixels)
{
    struct Case
    {
        const char* body;
        // Whether the rows need more than the 180 pixels allowed.
        bool scrolls;
    };
    for (const Case& c :
         {Case{"intro\n- [ ] un", false}, Case{"- [ ] un\n- [ ] deux\n- [ ] trois\n- [ ] quatre", false},
          Case{"- [ ] 1\n- [ ] 2\n- [ ] 3\n- [ ] 4\n- [ ] 5\n- [ ] 6\n- [ ] 7\n- [ ] 8", true}}) {
        SCOPED_TRACE(c.body);
        store::Note note = add_note("Liste", c.body);
        open_note_view(note);
        auto* list = element<QScrollArea>("taches-note");
        ASSERT_TRUE(list && list->isVisible());
        QWidget* content = list->widget();
        EXPECT_LE(list->height(), 180);
        auto* bar = list->findChild<kit::OverlayScrollBar*>();
        ASSERT_NE(bar, nullptr);
        // The list's own bar stays hidden and the overlay bar is the one shown. The hidden bar
        // still holds the scroll range, which is why its maximum is read below.
        EXPECT_FALSE(list->verticalScrollBar()->isVisible());
        EXPECT_EQ(bar->isVisible(), c.scrolls);
        if (!c.scrolls) {
            // Every row and the mark-all button in view, the heading not cut at the top.
            EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
            for (QWidget* row : content->findChildren<QWidget*>()) {
                // Keeps the direct children of the content, rows, heading and button, and passes
                // over the widgets nested in them.
                if (!row->isVisible() || row->parentWidget() != content) continue;
                // Brought into the list's coordinates, where a part cut off at the top would have
                // a negative y and fall outside the rectangle.
                const QRect at(row->mapTo(list, QPoint(0, 0)), row->size());
                EXPECT_TRUE(list->rect().contains(at)) << row->objectName().toStdString();
            }
        } else {
            EXPECT_EQ(list->height(), 180);
        }
        // The checkbox stands beside the first line of its text.
        QWidget* row = element("tache-note-1");
        ASSERT_NE(row, nullptr);
        auto* text = row->findChild<QLabel*>(QStringLiteral("texte-tache"));
        ASSERT_NE(text, nullptr);
        // The middle of the first line, not of the whole label, so that a wrapped text would be
        // measured the same way.
        const int text_line_middle = text->y() + text->fontMetrics().height() / 2;
        // The checkbox is the first item of the row's layout. Its middle may be up to 3 pixels
        // from that of the line.
        QWidget* check = row->layout()->itemAt(0)->widget();
        const int check_middle = check->y() + check->height() / 2;
        EXPECT_LE(std::abs(text_line_middle - check_middle), 3);
        EXPECT_TRUE(text->alignment() & Qt::AlignTop);
        close_view();
    }
}

TEST_F(NoteTaskListTest, RowsAreOneLineHighWhateverTheirTextsLengthAndBadge)
{
    // In the window's own font, as the program starts; the badges' calendar comes from the colour
    // emoji font.
    theme::apply_theme(*qobject_cast<QApplication*>(QCoreApplication::instance()), false);
    std::string wraps;
    // Forty times seven characters make 280, more than one line of the row holds.
    for (int i = 0; i < 40; ++i)
        wraps += "encore ";
    store::Note note =
        add_note("Liste", "- [ ] un\n- [ ] appeler Paul au sujet du devis\n- [ ] payer demain\n"
                          "- [ ] payer la facture du garage demain\n- [ ] " +
                              wraps);
    open_note_view(note);
    auto* list = element<QScrollArea>("taches-note");
    ASSERT_TRUE(list && list->isVisible());
    struct Row
    {
        const char* id;
        bool badge;
    };
    QWidget* first = element("tache-note-0");
    ASSERT_NE(first, nullptr);
    for (const Row& r : {Row{"tache-note-1", false}, Row{"tache-note-2", true}, Row{"tache-note-3", true}}) {
        SCOPED_TRACE(r.id);
        QWidget* row = element(r.id);
        ASSERT_NE(row, nullptr);
        QWidget* badge = row->findChild<QWidget*>(QStringLiteral("echeance"));
        // No badge widget and a hidden one both count as no badge.
        EXPECT_EQ(badge && badge->isVisible(), r.badge);
        EXPECT_EQ(row->height(), first->height());
        if (badge) {
            // Leaves at least 5 pixels of the row under the badge.
            EXPECT_LE(badge->y() + badge->height(), row->height() - 5);
        }
    }
    // A text longer than the row goes on to further lines, shown whole.
    QWidget* long_row = element("tache-note-4");
    ASSERT_NE(long_row, nullptr);
    auto* text = long_row->findChild<QLabel*>(QStringLiteral("texte-tache"));
    ASSERT_NE(text, nullptr);
    EXPECT_GT(long_row->height(), first->height());
    // heightForWidth is the height the wrapped text needs at this width; a smaller label would cut
    // its last lines.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    close_view();

    // Four tasks with their badges, the heading and the mark-all button fit without scrolling.
    store::Note four =
        add_note("Quatre", "- [ ] appeler Paul au sujet du devis demain\n- [ ] écrire le rapport\n"
                           "- [x] réserver la salle\n- [ ] payer la facture demain");
    open_note_view(four);
    // Looked up again, as the earlier pointer belonged to the view that was closed.
    list = element<QScrollArea>("taches-note");
    ASSERT_TRUE(list && list->isVisible());
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
    // Strictly under the limit: the list has the height of its content and was not capped.
    EXPECT_LT(list->height(), 180);
    QWidget* all = element("tout-cocher-note");
    ASSERT_TRUE(all && all->isVisible());
    EXPECT_TRUE(list->rect().contains(QRect(all->mapTo(list, QPoint(0, 0)), all->size())));
}

TEST_F(NoteTaskListTest, LongListMakesEveryRowAndTicksTheLast)
{
    constexpr int tasks = 5000;
    std::string body = "Liste";
    for (int i = 0; i < tasks; ++i)
        body += fmt::format("\n- [ ] tâche {}", i);
    store::Note note = add_note("Longue", body);
    Tesmora& v = open_note_view(note);
    auto* list = element<QScrollArea>("taches-note");
    ASSERT_TRUE(list && list->isVisible());
    EXPECT_EQ(list->height(), 180);
    // The rows of the first screens are made at once,
    EXPECT_TRUE(element("tache-note-1"));
    EXPECT_FALSE(element("tache-note-5000"));
    // the rows further down come as the list is scrolled to its end, as a user scrolls.
    QScrollBar* bar = list->verticalScrollBar();
    // The end moves down as rows are made, so the maximum is read again on each pass. The count
    // bounds the loop if the last row never comes.
    for (int scroll = 0; scroll < tasks && !element("tache-note-5000"); ++scroll) {
        bar->setValue(bar->maximum());
        settle();
    }
    ASSERT_TRUE(element("tache-note-5000"));
    // A set, so two rows with the same id would leave it short of 5000. Rows scrolled out of view
    // still count as visible here.
    std::set<QString> ids;
    for (QWidget* row : list->widget()->findChildren<QWidget*>()) {
        if (row->objectName().startsWith(QLatin1String("tache-note-")) && row->isVisible())
            ids.insert(row->objectName());
    }
    EXPECT_EQ(ids.size(), std::size_t{tasks});
    EXPECT_EQ(heading(), QStringLiteral("Tâches de la note · 0/5000"));

    // The last row scrolled into view and clicked there, as a user reaches it.
    QWidget* last = element("tache-note-5000");
    list->ensureWidgetVisible(last);
    settle();
    // Unlike isVisible, this region is empty for a row scrolled out of the viewport, where a user
    // could not click.
    ASSERT_FALSE(last->visibleRegion().isEmpty());
    // Tab goes from the last row to the mark-all button under it, made before the later rows.
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(last, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), element("tout-cocher-note"));
    // Aims at the middle of the part in view, since the middle of the row itself could be clipped.
    QTest::mouseClick(last, Qt::LeftButton, {}, last->visibleRegion().boundingRect().center());
    settle();
    const std::string ticked = v.editor_body();
    // What follows the last newline is the last line of the body.
    EXPECT_EQ(ticked.substr(ticked.rfind('\n') + 1), "- [x] tâche 4999");
    EXPECT_EQ(heading(), QStringLiteral("Tâches de la note · 1/5000"));
    // Looked up again and not read through `last`, since a row whose task changed may be a new
    // widget.
    ASSERT_TRUE(element("tache-note-5000"));
    EXPECT_TRUE(
        element("tache-note-5000")->findChild<QLabel*>(QStringLiteral("texte-tache"))->font().strikeOut());

    // A task typed above the others: one row made, the others keep their widgets under new ids.
    QWidget* middle = element("tache-note-2500");
    body::as_body(v.inputs.body_editor).set_text("Liste\n- [ ] avant" + ticked.substr(ticked.find('\n')));
    settle();
    // Each old row moves down by one line, from 2500 to 2501 here, and keeps its widget.
    EXPECT_EQ(element("tache-note-2501"), middle);
    ASSERT_TRUE(element("tache-note-1"));
    EXPECT_EQ(element("tache-note-1")->findChild<QLabel*>(QStringLiteral("texte-tache"))->text(),
              QStringLiteral("avant"));
    // The last row is there without scrolling again: an edit at the top does not send the list
    // back to its first rows.
    EXPECT_TRUE(element("tache-note-5001"));
    EXPECT_FALSE(element("tache-note-5002"));
    // The total grows by one and the tick made before the edit still counts.
    EXPECT_EQ(heading(), QStringLiteral("Tâches de la note · 1/5001"));
}

} // namespace
} // namespace tesmora::ui::app::testing
