// Moving the open note to the trash, and the trash screen's restore, delete-forever and empty
// buttons, with toasts that say what happened.
#include "notes_fixture.h"

#include "secrets/digest.h"
#include "ui/kit/labels.h"
#include "ui/trash/trash_screen.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <fmt/format.h>

using namespace tesmora;
using namespace tesmora::ui;
using tesmora::ui::testing::NotesTest;

using Trash = NotesTest;

// The typed text is never saved by an explicit step here, so the trashing itself has to carry the
// pending edit into the row before the editor is emptied.
TEST_F(Trash, TheOpenNoteGoesToTheTrashWithItsLastEdit)
{
    const records::Note note = add_note("Jetable", "texte");
    app::Tesmora& view = open_view();
    view.open_note(note.id);
    settle();
    // The cursor goes to the end first so that the typed text lands after "texte" and the stored
    // body can be compared with "texte final".
    body().moveCursor(QTextCursor::End);
    type_in_body(QStringLiteral(" final"));
    click("supprimer");
    // The first click only asks: the flag is set and the confirm button takes the place of the
    // trash button, while the pin button stays where it was.
    EXPECT_TRUE(view.shown.confirm_trash_note);
    EXPECT_TRUE(element("supprimer-oui")->isVisible());
    EXPECT_FALSE(element("supprimer")->isVisible());
    EXPECT_TRUE(element("epingler")->isVisible());
    click("supprimer-oui");
    EXPECT_FALSE(view.editing.open_note_id);
    EXPECT_EQ(body().text(), "");
    EXPECT_EQ(view.inputs.title_input->text(), QString());
    // The deleted column holds 0 for a live note, 1 for one in the trash and 2 for one deleted
    // forever.
    EXPECT_EQ(sql_row(note.id)->deleted, 1);
    EXPECT_EQ(sql_row(note.id)->body, "texte final");
    EXPECT_EQ(view.message.toast, "Note mise à la corbeille");
    EXPECT_TRUE(visible_ids().empty());
    // The pane shows its empty state.
    EXPECT_TRUE(element("vide-nouvelle")->isVisible());
}

TEST_F(Trash, RestoreAndDeleteForever)
{
    add_note("Vivante", "v");
    const records::Note older = add_note("Ancienne", "a");
    const records::Note newer = add_note("Récente", "b");
    // The order of these two calls fixes the rows: the note trashed last gets row 0, so "Récente"
    // is restaurer-0 and "Ancienne" is restaurer-1.
    ASSERT_TRUE(other().trash_note(older.id));
    ASSERT_TRUE(other().trash_note(newer.id));
    app::Tesmora& view = open_view();
    view.on_show_trash();
    settle();
    // Newest first.
    EXPECT_NE(element("restaurer-0"), nullptr);
    EXPECT_NE(element("restaurer-1"), nullptr);
    click("restaurer-0");
    EXPECT_EQ(sql_row(newer.id)->deleted, 0);
    EXPECT_EQ(view.message.toast, "Note restaurée");
    // The list now holds "Vivante", which was never trashed, and the restored "Récente".
    EXPECT_EQ(view.lists().notes().size(), 2u);

    // With "Récente" gone from the trash, "Ancienne" has moved up from row 1 to row 0, so the same
    // index now names the other note.
    click("purger-0");
    EXPECT_EQ(view.shown.pending_purge_id, older.id);
    EXPECT_TRUE(element("purger-oui-0")->isVisible());
    // Declining clears the pending id, so the purge has to be asked for again before it can be
    // confirmed.
    click("purger-non-0");
    EXPECT_FALSE(view.shown.pending_purge_id);
    click("purger-0");
    click("purger-oui-0");
    // Deleting forever keeps the row in the table as a marker with deleted at 2, but empties its
    // body.
    EXPECT_EQ(sql_row(older.id)->deleted, 2);
    EXPECT_EQ(sql_row(older.id)->body, "");
    EXPECT_NE(element<QWidget>("corbeille")->findChild<QLabel*>(), nullptr);
}

TEST_F(Trash, ARestoreThatFailsSaysSo)
{
    add_note("Vivante", "v");
    const records::Note note = add_note("N", "n");
    ASSERT_TRUE(other().trash_note(note.id));
    app::Tesmora& view = open_view();
    view.on_show_trash();
    settle();
    // Purged on another device before the click: nothing comes back.
    ASSERT_TRUE(other().purge_note(note.id));
    // No poll has run since the purge, so the row is still on screen and its button acts on a note
    // that can no longer be restored.
    click("restaurer-0");
    ASSERT_TRUE(view.message.toast);
    // Only the start of the toast is compared, because the reason for the failure follows the
    // colon.
    EXPECT_TRUE(view.message.toast->starts_with("Note non restaurée : ")) << *view.message.toast;
    EXPECT_EQ(view.lists().notes().size(), 1u);
}

TEST_F(Trash, EmptyingTheTrashCountsWhatWasReallyPurged)
{
    const records::Note first = add_note("Un", "1");
    const records::Note second = add_note("Deux", "2");
    const records::Note third = add_note("Trois", "3");
    for (const auto* note : {&first, &second, &third})
        ASSERT_TRUE(other().trash_note(note->id));
    app::Tesmora& view = open_view();
    view.on_show_trash();
    settle();
    click("vider");
    EXPECT_TRUE(view.shown.confirm_empty_trash);
    auto* question = element("vider-oui");
    ASSERT_NE(question, nullptr);
    bool asked = false;
    for (QLabel* label : element("ecran-corbeille")->findChildren<QLabel*>()) {
        // The question carries the number of notes at stake, here the three trashed above.
        if (label->text() == QStringLiteral("Supprimer 3 note(s) pour toujours?")) asked = true;
    }
    EXPECT_TRUE(asked);

    // The second note cannot be written: two of three go.
    exec("CREATE TRIGGER refuse_one BEFORE UPDATE ON notes WHEN OLD.id = '" + second.id +
         "' BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    click("vider-oui");
    ASSERT_TRUE(view.message.toast);
    // The refused note is the middle one whichever way the list is walked, so a count of two shows
    // that one failure neither stops the notes after it nor undoes those before it.
    EXPECT_TRUE(view.message.toast->starts_with("2 note(s) supprimée(s) sur 3 : ")) << *view.message.toast;
    EXPECT_EQ(sql_row(first.id)->deleted, 2);
    EXPECT_EQ(sql_row(second.id)->deleted, 1);
    // With the trigger gone the remaining note can be purged. The confirmation has to be opened
    // again first, and a run without failures gives the short toast with no total.
    exec("DROP TRIGGER refuse_one");

    click("vider");
    click("vider-oui");
    EXPECT_EQ(view.message.toast, "1 note(s) supprimée(s)");
    EXPECT_EQ(element("vider"), nullptr);
}

TEST_F(Trash, RowsShowMaskedTitlesAndPreviews)
{
    // The title is empty, so the row takes its heading from the first line of the body.
    records::Note note = records::Note::create("", "mot de passe : Zk8#qLm2vP\n\tet   la suite", "");
    // The digest is made from exactly the characters that stand in the body. The note's list holds
    // this digest, not the value itself.
    note.secrets.yes.push_back(secrets::short_digest("Zk8#qLm2vP"));
    ASSERT_TRUE(other().save_note(note));
    ASSERT_TRUE(other().trash_note(note.id));
    app::Tesmora& view = open_view();
    view.on_show_trash();
    settle();
    QWidget* row = element("ligne-corbeille-0");
    ASSERT_NE(row, nullptr);
    std::vector<std::string> texts;
    // The labels are picked by a C++ cast on every child widget, and the count is asserted before
    // the two texts are indexed.
    for (QWidget* child : row->findChildren<QWidget*>()) {
        if (auto* label = dynamic_cast<ui::kit::ElidedLabel*>(child))
            texts.push_back(label->text().toStdString());
    }
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "mot de passe : ••••••••");
    // The preview runs over the line break: the newline with its tab, and the three spaces, each
    // shrink to one space. The mask is eight dots for a value of ten characters, so it does not
    // give the length away.
    EXPECT_EQ(texts[1], "mot de passe : •••••••• et la suite");
    EXPECT_EQ(view.message.toast, std::nullopt);
}

TEST_F(Trash, AnEmptyTrash)
{
    app::Tesmora& view = open_view();
    // A confirmation left open from before must not survive: showing the trash clears the flag.
    view.shown.confirm_empty_trash = true;
    view.on_show_trash();
    settle();
    EXPECT_FALSE(view.shown.confirm_empty_trash);
    EXPECT_EQ(element("vider"), nullptr);
    bool empty_text = false, count = false;
    for (QLabel* label : element("ecran-corbeille")->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("La corbeille est vide.")) empty_text = true;
        if (label->text() == QStringLiteral("0 note(s)")) count = true;
    }
    EXPECT_TRUE(empty_text);
    EXPECT_TRUE(count);
    // The handler is called directly because an empty trash has no button to click. It still
    // answers, with a count of zero.
    view.on_empty_trash();
    EXPECT_EQ(view.message.toast, "0 note(s) supprimée(s)");
}

// A long trash makes only the rows around what is in view; the scroll bar still covers the whole
// list, and scrolling to its end makes the last rows, whose buttons act on their own notes.
TEST_F(Trash, ALongTrashMakesTheRowsInViewAndTheRestAsItScrolls)
{
    constexpr std::size_t count = 120;
    for (std::size_t i = 0; i < count; ++i) {
        const records::Note gone = add_note(fmt::format("Jetée {}", i), "texte");
        ASSERT_TRUE(other().trash_note(gone.id));
    }
    app::Tesmora& view = open_view();
    view.on_show_trash();
    settle();
    ASSERT_EQ(view.lists().trashed_notes().size(), count);
    auto* screen = element<trash::TrashScreen>("ecran-corbeille");
    ASSERT_NE(screen, nullptr);
    // With 120 notes this allows fewer than 40 row widgets, so a list that built every row would
    // fail.
    EXPECT_LT(screen->rows_made(), count / 3);
    ASSERT_NE(element("ligne-corbeille-1"), nullptr);
    EXPECT_EQ(element("ligne-corbeille-119"), nullptr);
    // The distance between the tops of two neighbouring rows includes any gap between them, which
    // makes it the step from one position to the next.
    const int pitch = element("ligne-corbeille-1")->y() - element("ligne-corbeille-0")->y();
    ASSERT_GT(pitch, 0);
    auto* scroll = screen->findChild<QScrollArea*>();
    QScrollBar* bar = scroll->verticalScrollBar();
    // A scroll bar's maximum plus the viewport height is the height of the content, which has to
    // reach 120 steps even though few rows exist.
    EXPECT_GE(bar->maximum() + scroll->viewport()->height(), int(count) * pitch);

    bar->setValue(bar->maximum());
    // The rows at the new scroll position are looked up after settling. Row 0 is then gone, so
    // rows are dropped as well as made.
    settle();
    QWidget* last = element("ligne-corbeille-119");
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
    EXPECT_EQ(last->y(), element("ligne-corbeille-118")->y() + pitch);
    EXPECT_EQ(element("ligne-corbeille-0"), nullptr);
    // The last row stands in the viewport, where the list shows it.
    const QRect shown(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
        << shown.y() << " in " << scroll->viewport()->height();
    // The id is read before the click, since the restore takes that note out of the list.
    const std::string oldest = view.lists().trashed_notes().back().id;
    click("restaurer-119");
    EXPECT_EQ(sql_row(oldest)->deleted, 0);
    EXPECT_EQ(view.lists().trashed_notes().size(), count - 1);
}

// A write elsewhere that leaves the trash as it was touches none of its rows; a note trashed
// elsewhere comes in at the top, and the rows below keep their widgets under their new positions.
TEST_F(Trash, AnOutsideWriteKeepsTheRowsAndMovesTheirPositions)
{
    records::Note live = add_note("Vivante", "v");
    const records::Note later = add_note("Plus tard", "p");
    for (const char* title : {"Ancienne", "Récente"}) {
        const records::Note gone = add_note(title, "texte");
        ASSERT_TRUE(other().trash_note(gone.id));
    }
    app::Tesmora& view = open_view();
    view.on_show_trash();
    settle();
    // The widget pointer and the note id are kept to tell later whether the same widget still
    // stands for the same note.
    QWidget* first = element("ligne-corbeille-0");
    ASSERT_NE(first, nullptr);
    const std::string first_id = view.lists().trashed_notes().front().id;

    live.body += " encore";
    ASSERT_TRUE(other().save_note(live));
    // The outside write reaches the view through this poll. It changes a live note, so the row
    // must be the very same widget afterwards.
    view.poll_tick();
    settle();
    EXPECT_EQ(element("ligne-corbeille-0"), first);

    ASSERT_TRUE(other().trash_note(later.id));
    view.poll_tick();
    settle();
    ASSERT_EQ(view.lists().trashed_notes().size(), 3u);
    EXPECT_EQ(view.lists().trashed_notes().front().id, later.id);
    // The old widget is now found under position 1: it was renamed, not rebuilt.
    EXPECT_EQ(element("ligne-corbeille-1"), first);
    EXPECT_NE(element("ligne-corbeille-2"), nullptr);
    // The moved row's button must follow its note. If it still acted on its former position 0, it
    // would restore the newly trashed note instead.
    click("restaurer-1");
    EXPECT_EQ(sql_row(first_id)->deleted, 0);
    EXPECT_EQ(sql_row(later.id)->deleted, 1);
}

// The header follows notes trashed elsewhere: its count, and the question that empties the trash,
// which names the notes it deletes, all of them.
TEST_F(Trash, TheHeaderCountsNotesTrashedElsewhere)
{
    std::vector<records::Note> notes;
    for (const char* title : {"Une", "Deux", "Trois"})
        notes.push_back(add_note(title, "texte"));
    ASSERT_TRUE(other().trash_note(notes[0].id));
    app::Tesmora& view = open_view();
    view.on_show_trash();
    settle();
    const auto header_texts = [&] {
        QStringList texts;
        for (QLabel* label : element("ecran-corbeille")->findChildren<QLabel*>()) {
            // Labels inside the list are left out, as are hidden ones, so what remains is the
            // header as it reads at the time of the call.
            if (label->isVisible() && !element<QWidget>("corbeille")->isAncestorOf(label))
                texts.push_back(label->text());
        }
        return texts;
    };
    EXPECT_EQ(header_texts(), (QStringList{"Corbeille", "1 note(s)", "Vider la corbeille"}));

    ASSERT_TRUE(other().trash_note(notes[1].id));
    view.poll_tick();
    settle();
    EXPECT_EQ(header_texts(), (QStringList{"Corbeille", "2 note(s)", "Vider la corbeille"}));

    // The question is opened while two notes are in the trash and the third arrives before the
    // answer, so both the count and the question must change to 3 without closing the
    // confirmation.
    click("vider");
    ASSERT_TRUE(other().trash_note(notes[2].id));
    view.poll_tick();
    settle();
    EXPECT_EQ(header_texts(), (QStringList{"Corbeille", "3 note(s)", "Supprimer 3 note(s) pour toujours?",
                                           "Vider", "Annuler"}));
    click("vider-oui");
    // The note trashed after the question was opened is purged too, matching the number shown when
    // it was confirmed.
    for (const records::Note& note : notes)
        EXPECT_EQ(sql_row(note.id)->deleted, 2) << note.title;
    EXPECT_EQ(view.message.toast, "3 note(s) supprimée(s)");
    EXPECT_EQ(header_texts(), (QStringList{"Corbeille", "0 note(s)"}));
}
