// The layout follows the window, never the other way round: a long toast, an entry of the drawer
// chosen from the keyboard or a narrow editor leaves the window at the size it has, and what does
// not fit is cut with "…".
#include "../support/local_millis.h"
#include "view_fixture.h"

#include "ui/kit/labels.h"

#include <QTest>

#include <ctime>
#include <string>

using namespace tesmora;
using namespace tesmora::ui::app;
using namespace tesmora::ui::lists;
using namespace tesmora::ui::app::testing;

namespace {

// Adds measuring helpers to the view fixture. Both work on view_, so a view has to be open when
// they are called.
class WindowWidthTest : public ViewTest
{
protected:
    ui::kit::ElidedLabel* elided(const char* id) { return element<ui::kit::ElidedLabel>(id); }

    // Right edge of a widget in the window's coordinates.
    int right_edge(QWidget* widget) { return widget->mapTo(view_.get(), QPoint(widget->width(), 0)).x(); }
};

using tesmora::testing::local_millis;

// Runs texts of different lengths through windows from 1320 down to 420 pixels wide. The label
// keeps the full text and cuts just what it draws, so text() and shown_text() are compared with
// each other instead of with a fixed cut, which would depend on the font.
TEST_F(WindowWidthTest, ALongToastIsCutWithinTheWindowWhichKeepsItsSize)
{
    add_note("Note", "texte");
    const std::string toasts[] = {
        "Claude Desktop : pas installé · Claude Code : pas installé (claude CLI not found)",
        "Note modifiée ailleurs aux mêmes lignes : l'autre version est dans « Compte rendu de la réunion du "
        "comité de pilotage du jeudi 12 mars (conflit) »",
        "le dossier des données /home/camille/.local/share/Tesmora a disparu ou a été remplacé depuis "
        "l'ouverture ; rien ne s'y enregistre plus (copie le texte de la note avant de fermer Tesmora)",
    };
    const QSize sizes[] = {{1320, 840}, {900, 700}, {600, 800}, {420, 800}};
    for (const QSize size : sizes) {
        Tesmora& view = open_view(size.width(), size.height());
        for (const std::string& text : toasts) {
            SCOPED_TRACE(std::to_string(size.width()) + " px: " + text);
            view.show_toast(text);
            // Renders at once instead of waiting for the coalesced render, so that the toast's
            // element is up to date when it is looked up.
            view.render();
            settle();
            EXPECT_EQ(view.size(), size);
            QWidget* toast = element("toast");
            ASSERT_TRUE(toast && toast->isVisible());
            // right_edge gives the position just past the last pixel, so a toast that ends flush
            // with the window is equal to its width and still passes.
            EXPECT_LE(right_edge(toast), size.width());
            ui::kit::ElidedLabel* label = elided("toast-texte");
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text().toStdString(), text);
            const QString shown = label->shown_text();
            // A text that fits is shown whole and needs no further check. For a cut one,
            // chopped(1) takes off the "…" and the rest must be the start of the full text: "Note
            // modif…" leaves "Note modif".
            if (shown != label->text()) {
                EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
                EXPECT_TRUE(label->text().startsWith(shown.chopped(1))) << shown.toStdString();
            }
            // The whole text stays within reach.
            EXPECT_EQ(toast->toolTip().toStdString(), text);
        }
        // At the narrowest the counters still show beside a cut toast.
        if (size.width() == 420) {
            // Makes sure the toast really is cut at this width; otherwise the visible counter
            // would say nothing about the crowded case.
            EXPECT_NE(elided("toast-texte")->shown_text(), elided("toast-texte")->text());
            EXPECT_TRUE(element("compteur-mots")->isVisible());
        }
        // Ends this view and its sync service before the next size opens another on the same
        // store.
        close_view();
    }
}

TEST_F(WindowWidthTest, AnEntryOfTheDrawerChosenFromTheKeyboardClosesItAndKeepsTheWindowSize)
{
    add_note("Note", "texte", "travail");
    Tesmora& view = open_view(420, 800);
    // Notes comes last, so its row also has to change the view, from the Trash, and cannot pass by
    // staying where it was.
    const struct
    {
        const char* entry;
        View view;
    } entries[] = {{"nav-taches", View::Tasks},
                   {"nav-reglages", View::Settings},
                   {"nav-photos", View::Photos},
                   {"nav-corbeille", View::Trash},
                   {"nav-notes", View::Notes}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.entry);
        // The previous entry closed the drawer, so it is opened again for each row.
        click("menu");
        ASSERT_TRUE(view.shown.drawer_open);
        QWidget* entry = element(e.entry);
        ASSERT_TRUE(entry && entry->isVisible());
        entry->setFocus(Qt::TabFocusReason);
        QTest::keyClick(entry, Qt::Key_Return);
        settle();
        EXPECT_EQ(view.shown.view, e.view);
        EXPECT_FALSE(view.shown.drawer_open);
        // The closed drawer's element is still there, hidden, which is why it can be asked about
        // its visibility without a null check.
        EXPECT_FALSE(element("tiroir")->isVisible());
        EXPECT_EQ(view.size(), QSize(420, 800));
    }
}

TEST_F(WindowWidthTest, TheEditorHeaderCutsTheFolderAndTheDateButNeverTheTime)
{
    records::Note note = records::Note::create("Compte rendu", "texte", "Clients/Grands comptes/Paris");
    // A fixed local date gives a stamp that can be compared word for word, whatever the day or
    // time zone of the run. put_note stores the note with this time.
    note.modified = local_millis(2020, 12, 23, 23, 14);
    ASSERT_TRUE(other().put_note(note));
    // The label's full text already starts with "…" in place of the first folder. That mark is
    // there even with plenty of room, so a cut has to be looked for at the end.
    const QString folder_text = QStringLiteral("…/Grands comptes/Paris");
    const QString edited = QStringLiteral("modifiée 23 déc. 2020 23:14");
    struct Case
    {
        int width;
        bool room; // whether the whole line fits
    };
    // Room does not simply grow with the window: the whole line fits at 600 but not at 900. One
    // width cannot stand for the others.
    for (const Case c : {Case{1320, true}, Case{900, false}, Case{600, true}, Case{420, false}}) {
        SCOPED_TRACE(c.width);
        Tesmora& view = open_view(c.width, 700);
        view.open_note(note.id);
        settle();
        EXPECT_EQ(view.size(), QSize(c.width, 700));
        ui::kit::ElidedLabel* folder = elided("dossier-note");
        ui::kit::ElidedLabel* stamp = elided("modifiee-note");
        ASSERT_TRUE(folder && stamp);
        ASSERT_EQ(folder->text(), folder_text);
        ASSERT_EQ(stamp->text(), edited);
        const QString folder_shown = folder->shown_text();
        const QString stamp_shown = stamp->shown_text();
        // Adds both texts as drawn to the failure messages of this round, since where the cut
        // falls depends on font measures.
        SCOPED_TRACE(folder_shown.toStdString() + " | " + stamp_shown.toStdString());
        if (c.room) {
            EXPECT_EQ(folder_shown, folder_text);
            EXPECT_EQ(stamp_shown, edited);
        } else {
            // Both give way, each cut with "…"; some of the folder's name is still there and the
            // time is whole.
            EXPECT_TRUE(folder_shown.endsWith(QStringLiteral("…")));
            // More than four characters means that at least two of the folder's own remain beside
            // the leading "…/" and the closing "…".
            EXPECT_GT(folder_shown.size(), 4);
            // The cut falls inside the date, so the ending with the hour stays complete.
            EXPECT_TRUE(stamp_shown.endsWith(QStringLiteral("… 23:14")));
        }
        // Both lie inside the line, before the pin.
        EXPECT_LE(right_edge(stamp), element("epingler")->mapTo(view_.get(), QPoint(0, 0)).x());
        close_view();
    }
}

} // namespace
