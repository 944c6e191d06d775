// The notes column over a real store: search, the filter title, pinning, the deadlines tab and the
// scroll position that survives reloads until the visible notes change.
#include "notes_fixture.h"

#include "secrets/digest.h"
#include "ui/kit/box.h"
#include "ui/notes/note_list_tab.h"
#include "ui/notes/note_row_delegate.h"
#include "ui/notes/row_texts.h"
#include "ui/notes/sip_hash.h"
#include "ui/theme/icons.h"

#include <QLabel>
#include <QScrollBar>

#include <algorithm>

using namespace tesmora;
using namespace tesmora::ui;
using tesmora::ui::testing::NotesTest;

using NotesList = NotesTest;

TEST_F(NotesList, SearchNarrowsTheListAndSaysWhenNothingIsLeft)
{
    add_note("Vacances", "Une journée à la PLAGE");
    add_note("Courses", "pain, lait");
    add_note("#plage", "");
    app::Tesmora& view = open_view();
    view.on_show_all_notes();
    settle();
    EXPECT_EQ(visible_ids().size(), 3u);
    EXPECT_EQ(element<QLabel>("titre-liste")->text(), QStringLiteral("Toutes les notes"));

    // Real key presses carry the spaces and the capital into the field. The query becomes "plage",
    // which the body "PLAGE" of the first note and the title "#plage" of the third both hold: 2 of
    // the 3 notes.
    type_into(view.inputs.search_input, QStringLiteral("  Plage "));
    settle();
    EXPECT_EQ(visible_ids().size(), 2u);
    // The ids the column reports and the rows of its model are checked apart, as both have to
    // shrink together.
    EXPECT_EQ(column().model()->rowCount(), 2);
    EXPECT_FALSE(element<QLabel>("aucune-note")->isVisible());

    // The # counts as a plain character of the text searched for, so the note that says only
    // "PLAGE" drops out and the one titled "#plage" stays.
    view.inputs.search_input->setText(QStringLiteral("#plage"));
    settle();
    EXPECT_EQ(visible_ids().size(), 1u);

    view.inputs.search_input->setText(QStringLiteral("introuvable"));
    settle();
    EXPECT_TRUE(visible_ids().empty());
    EXPECT_TRUE(element<QLabel>("aucune-note")->isVisible());
    EXPECT_EQ(element<QLabel>("aucune-note")->text(), QStringLiteral("Aucune note"));
    // Its text stands 20 px inside the list container (which has 14 px on the left), also after the
    // style and font changes that reset a label's contents margins.
    auto* empty = element<QLabel>("aucune-note");
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    // settle() then lets the layout react before anything is measured.
    QEvent style_change(QEvent::StyleChange);
    QCoreApplication::sendEvent(empty, &style_change);
    settle();
    QWidget* column_widget = element("colonne-notes");
    // A QLabel's margin lies inside its contents rect. The text's corner is therefore that rect
    // moved in by the margin, and the measure holds whichever of the two makes up the 20 px.
    const int m = empty->margin();
    const QPoint text_at =
        empty->mapTo(column_widget, empty->contentsRect().adjusted(m, m, -m, -m).topLeft());
    EXPECT_EQ(text_at.x(), 14 + 20);
    // The height is taken from the top of the list's parent widget, not of the column, so what
    // stands above that container does not count.
    EXPECT_EQ(text_at.y() - element("liste-notes")->parentWidget()->mapTo(column_widget, QPoint(0, 0)).y(),
              20);
}

TEST_F(NotesList, TypingOnLooksOnlyAtWhatTheLastQueryFoundUntilTheListsChange)
{
    add_note("Projet", "budget");
    add_note("Prochain", "rendez-vous");
    add_note("Autre", "rien");
    app::Tesmora& view = open_view();
    view.on_show_all_notes();
    settle();
    // "pro" finds Projet and Prochain, then "proj" keeps Projet alone. These two results are what
    // a longer query could narrow from.
    view.inputs.search_input->setText(QStringLiteral("pro"));
    settle();
    EXPECT_EQ(visible_ids().size(), 2u);
    view.inputs.search_input->setText(QStringLiteral("proj"));
    settle();
    EXPECT_EQ(visible_ids().size(), 1u);

    // A note written elsewhere that the longer query finds: once the tick has read it, typing on
    // looks at every note again.
    const records::Note written = add_note("Projection", "film");
    view.poll_tick();
    settle();
    // "proje" extends "proj", whose result held Projet only. Narrowing from that result would give
    // 1 note, so finding 2 shows that it was dropped when the lists changed.
    view.inputs.search_input->setText(QStringLiteral("proje"));
    settle();
    const std::vector<std::string> found = visible_ids();
    EXPECT_EQ(found.size(), 2u);
    EXPECT_NE(std::find(found.begin(), found.end(), written.id), found.end());

    // Taking letters back widens the search again.
    view.inputs.search_input->setText(QStringLiteral("pro"));
    // Prochain is not among what "proje" found, so the shorter query cannot start from that
    // result: it has to look at every note to find Projet, Prochain and Projection.
    settle();
    EXPECT_EQ(visible_ids().size(), 3u);
    view.inputs.search_input->setText(QStringLiteral("probleme"));
    settle();
    EXPECT_TRUE(visible_ids().empty());
}

TEST_F(NotesList, TypingInTheSearchFieldShowsTheNotes)
{
    add_note("Note", "texte");
    app::Tesmora& view = open_view();
    // Checked first, as the switch to the notes below would prove nothing if the window already
    // opened on them.
    ASSERT_EQ(view.shown.view, lists::View::Timeline);
    view.on_focus_search();
    type_into(view.inputs.search_input, QStringLiteral("t"));
    settle();
    EXPECT_EQ(view.shown.view, lists::View::Notes);
    EXPECT_TRUE(column().isVisible());
}

TEST_F(NotesList, FilterTitles)
{
    add_note("Note", "#projet", "Travail/2024");
    app::Tesmora& view = open_view();
    view.on_filter_hashtag("projet");
    settle();
    EXPECT_EQ(element<QLabel>("titre-liste")->text(), QStringLiteral("#projet"));
    EXPECT_EQ(visible_ids().size(), 1u);
    // The note is in Travail/2024, and a folder's filter takes in its sub-folders.
    view.on_filter_folder("Travail");
    settle();
    EXPECT_EQ(element<QLabel>("titre-liste")->text(), QStringLiteral("Travail"));
    EXPECT_EQ(visible_ids().size(), 1u);
    // "Trav" begins the name "Travail" but is not a folder above it: paths match by whole parts,
    // not by letters.
    view.on_filter_folder("Trav");
    settle();
    EXPECT_TRUE(visible_ids().empty());
}

TEST_F(NotesList, PinningMovesTheNoteToTheTop)
{
    const records::Note old = add_note("Ancienne", "a");
    add_note("Récente", "b");
    app::Tesmora& view = open_view();
    view.on_show_all_notes();
    settle();
    // The latest note comes first, so the one added first is on row 1. The assertion that follows
    // makes sure that the right note was opened before it is pinned.
    click_row("note-1");
    ASSERT_EQ(view.editing.open_note_id, old.id);
    // Read before the click, because pinning also writes a new modification time, which must be
    // strictly later.
    const int64_t before = sql_row(old.id)->modified;
    click("epingler");
    EXPECT_TRUE(sql_row(old.id)->pinned);
    EXPECT_GT(sql_row(old.id)->modified, before);
    EXPECT_EQ(visible_ids().front(), old.id);
    theme::IconView* pin_icon = nullptr;
    for (QWidget* child : element("epingler")->findChildren<QWidget*>()) {
        if (auto* icon = dynamic_cast<theme::IconView*>(child)) pin_icon = icon;
    }
    ASSERT_NE(pin_icon, nullptr);
    // The icon shows what the next click would do: on a pinned note, take the pin off.
    EXPECT_EQ(pin_icon->name(), QStringLiteral("pin-off"));
    click("epingler");
    EXPECT_FALSE(sql_row(old.id)->pinned);
}

TEST_F(NotesList, ThePinButtonWithoutAnOpenNoteChangesNothing)
{
    const records::Note note = add_note("N", "n");
    app::Tesmora& view = open_view();
    view.on_toggle_pin();
    EXPECT_FALSE(sql_row(note.id)->pinned);
    // An unchanged modification time shows that the note was not rewritten, which the pin alone
    // would not tell.
    EXPECT_EQ(sql_row(note.id)->modified, note.modified);
}

TEST_F(NotesList, TheScrollPositionSurvivesReloadsUntilTheVisibleNotesChange)
{
    std::vector<records::Note> notes;
    for (int i = 0; i < 60; ++i)
        notes.push_back(add_note("Note " + std::to_string(i), "texte"));
    app::Tesmora& view = open_view();
    view.on_show_all_notes();
    settle();
    QScrollBar* bar = column().list()->verticalScrollBar();
    // A scroll bar clamps the value it is given to its maximum. With too few rows the 400 set
    // below would not be reached, and the later checks would fail for the wrong reason.
    ASSERT_GT(bar->maximum(), 400);
    bar->setValue(400);
    settle();
    // The hash depends on the order of the ids as well as on which they are. The edit below keeps
    // the same 60 notes and only moves one, yet must change it.
    const uint64_t hash = ui::notes::note_ids_hash(column().shown_ids());

    // Another connection writes something that leaves the visible notes as they are.
    ASSERT_TRUE(other().meta_set("autre", "valeur"));
    view.poll_tick();
    settle();
    EXPECT_EQ(ui::notes::note_ids_hash(column().shown_ids()), hash);
    EXPECT_EQ(bar->value(), 400);
    EXPECT_EQ(column().list_state().scroll_top, 400);

    // An edit that brings the oldest note to the top changes their order: back to the first row.
    records::Note oldest = notes.front();
    oldest.body = "modifiée";
    ASSERT_TRUE(other().save_note(oldest));
    view.poll_tick();
    settle();
    EXPECT_NE(ui::notes::note_ids_hash(column().shown_ids()), hash);
    EXPECT_EQ(visible_ids().front(), oldest.id);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(NotesList, OnlyTheRowsInViewArePainted)
{
    for (int i = 0; i < 200; ++i)
        add_note("Note " + std::to_string(i), "texte");
    app::Tesmora& view = open_view();
    view.on_show_all_notes();
    settle();
    // repaint() paints before it returns, unlike update(), so the count read next is already that
    // of this paint.
    column().list()->viewport()->repaint();
    const int painted = column().list()->rows_painted();
    EXPECT_GT(painted, 5);
    EXPECT_LT(painted, 20);
    // Bounds are kept for the painted rows alone, not for all 200 notes.
    EXPECT_EQ(view.list_views.row_bounds_cell->size(), static_cast<std::size_t>(painted));
}

TEST_F(NotesList, RowsAndTheirSizes)
{
    records::Note secret = records::Note::create("", "mot de passe : Zk8#qLm2vP", "");
    secret.secrets.yes.push_back(secrets::short_digest("Zk8#qLm2vP"));
    ASSERT_TRUE(other().save_note(secret));
    app::Tesmora& view = open_view();
    view.on_show_all_notes();
    settle();
    EXPECT_EQ(column().width(), 330);
    const QModelIndex row = row_index("note-0");
    // The only note is also the last row, and it has neither folder nor task, hence
    // row_height(false, true) below.
    ASSERT_TRUE(row.isValid());
    // The last row carries 12 px more below it.
    EXPECT_EQ(column().list()->visualRect(row).height(), notes::NoteRowDelegate::row_height(false, true));
    EXPECT_EQ(notes::NoteRowDelegate::row_height(false, true) -
                  notes::NoteRowDelegate::row_height(false, false),
              12);
    EXPECT_GT(notes::NoteRowDelegate::row_height(true, false),
              notes::NoteRowDelegate::row_height(false, false));
    // The row draws the masked title.
    const auto values =
        notes::note_row_values(view.lists().notes()[0], view.lists().preview_of(view.lists().notes()[0]),
                               false, view.lists().notes()[0].modified);
    // The mask is 8 dots for a password of 10 characters, so its length does not show either.
    EXPECT_EQ(values.title, "mot de passe : ••••••••");

    // In the narrow layout the column takes the whole width.
    view.resize(600, 800);
    settle();
    EXPECT_EQ(column().width(), view.width());
}

TEST_F(NotesList, TheDeadlinesTabHidesTheTitleAndSearch)
{
    const records::Note note = add_note("Tâches", "- [ ] payer le loyer aujourd'hui");
    app::Tesmora& view = open_view();
    view.on_show_all_notes();
    view.open_note(note.id);
    settle();
    body().moveCursor(QTextCursor::End);
    // This leaves an unsaved edit: type_in_body() does not wait for the autosave pause, so the
    // click on the tab comes while the note is still dirty.
    type_in_body(QStringLiteral("!"));
    click("onglet-echeances");
    // Leaving for the deadlines saved the edit.
    EXPECT_FALSE(view.editing.dirty);
    EXPECT_TRUE(view.shown.due_tab);
    EXPECT_FALSE(element<QLabel>("titre-liste")->isVisible());
    EXPECT_FALSE(view.inputs.search_input->isVisible());
    auto* due = element<notes::NoteListTab>("onglet-echeances");
    EXPECT_TRUE(due->selected());
    EXPECT_EQ(due->badge_text(), QStringLiteral("1"));
    click("onglet-notes");
    EXPECT_FALSE(view.shown.due_tab);
    EXPECT_TRUE(view.inputs.search_input->isVisible());
    EXPECT_EQ(element<notes::NoteListTab>("onglet-echeances")->badge_text(), QStringLiteral("1"));

    // A task due today typed into the open note counts once the note is saved.
    body().moveCursor(QTextCursor::End);
    type_in_body(QStringLiteral("\n- [ ] appeler la banque aujourd'hui"));
    // The badge counts saved notes, so the write has to be over before it can go from 1 to 2.
    wait_autosave();
    EXPECT_EQ(element<notes::NoteListTab>("onglet-echeances")->badge_text(), QStringLiteral("2"));
    // Ticking it off takes it out of the count.
    view.set_editor_body(view.editor_body().replace(view.editor_body().find("- [ ] appeler"), 5, "- [x]"));
    settle();
    // The rent task is the one left. The count falls after settle() alone, with no wait_autosave()
    // in between.
    EXPECT_EQ(element<notes::NoteListTab>("onglet-echeances")->badge_text(), QStringLiteral("1"));
}
