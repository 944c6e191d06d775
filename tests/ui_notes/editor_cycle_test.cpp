// Opening, typing, autosaving and following the store, with a second connection playing the other
// process (the MCP server, the sync service) and a trigger playing the full disk.
#include "notes_fixture.h"

#include "ui/body/body_highlighter.h"
#include "ui/lists/note_listing.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QTextBlock>
#include <QTextLayout>

#include <functional>
#include <vector>

using namespace tesmora;
using namespace tesmora::ui;
using tesmora::ui::testing::NotesTest;

using EditorCycle = NotesTest;

TEST_F(EditorCycle, TypingIsSavedHalfASecondAfterItStops)
{
    const records::Note first = add_note("Premier", "un");
    const records::Note second = add_note("Second", "deux");
    app::Tesmora& view = open_view();
    view.on_show_all_notes();
    settle();
    // Newest first: the second note is row 0.
    click_row("note-1");
    ASSERT_EQ(view.editing.open_note_id, first.id);
    EXPECT_EQ(view.inputs.title_input->text(), QStringLiteral("Premier"));
    EXPECT_FALSE(view.editing.dirty);

    body().moveCursor(QTextCursor::End);
    type_in_body(QStringLiteral(" et trois #idée"));
    EXPECT_TRUE(view.editing.dirty);
    EXPECT_EQ(sql_row(first.id)->body, "un");
    wait_autosave();
    EXPECT_FALSE(view.editing.dirty);
    EXPECT_EQ(sql_row(first.id)->body, "un et trois #idée");
    // The saved note is replaced in place: the list keeps its order until the next reload.
    EXPECT_EQ(view.lists().notes()[1].id, first.id);
    EXPECT_EQ(view.lists().notes()[1], lists::listed_note_of(other().get_note(first.id).value().value(),
                                                             view.lists().notes()[1].rowid));
    ASSERT_FALSE(view.lists().known_tags()->empty());
    EXPECT_EQ(view.lists().known_tags()->front().tag, "idée");

    // A title typed with spaces around it is stored with them.
    view.inputs.title_input->setText(QStringLiteral("  Titre  "));
    wait_autosave();
    EXPECT_EQ(sql_row(first.id)->title, "  Titre  ");
    (void)second;
}

TEST_F(EditorCycle, OpeningAnotherNoteSavesTheEditFirst)
{
    const records::Note first = add_note("A", "a");
    const records::Note second = add_note("B", "b");
    app::Tesmora& view = open_view();
    view.open_note(first.id);
    settle();
    body().moveCursor(QTextCursor::End);
    type_in_body(QStringLiteral("!"));
    view.open_note(second.id);
    EXPECT_EQ(sql_row(first.id)->body, "a!");
    const int64_t modified = sql_row(first.id)->modified;
    wait_autosave();
    // The pending autosave found nothing to save.
    EXPECT_EQ(sql_row(first.id)->modified, modified);
    EXPECT_EQ(body().text(), "b");
}

TEST_F(EditorCycle, ClosingTheWindowKeepsWhatWasJustTyped)
{
    const records::Note note = add_note("Fermeture", "avant");
    app::Tesmora& view = open_view();
    view.open_note(note.id);
    settle();
    body().moveCursor(QTextCursor::End);
    type_in_body(QStringLiteral(" dernier mot"));
    ASSERT_TRUE(view.editing.dirty);
    close_view();
    EXPECT_EQ(sql_row(note.id)->body, "avant dernier mot");
}

// The autosave writes on a thread of its own; what happens in the window meanwhile. The write's
// outcome comes back through the event loop, which none of these steps runs until it says so.
TEST_F(EditorCycle, WhatHappensWhileTheAutosaveWritesLosesNothing)
{
    const records::Note first = add_note("A", "a");
    const records::Note second = add_note("B", "b");
    struct Case
    {
        const char* name;
        // What the window does with the write under way; then what the store must hold.
        std::function<void(app::Tesmora&)> meanwhile;
        const char* stored;
        bool dirty_after;
    };
    const std::vector<Case> cases{
        // Typing on: the write holds the text as it was, and the note stays dirty for the rest,
        // which the next pause writes.
        {"typing on", [&](app::Tesmora&) { type_in_body(QStringLiteral("2")); }, "a12", false},
        // Another note opens only once the write is in, and the edit in it is the editor's last.
        {"opening another note",
         [&](app::Tesmora& view) {
             type_in_body(QStringLiteral("2"));
             view.open_note(second.id);
             EXPECT_EQ(sql_row(first.id)->body, "a12");
             EXPECT_FALSE(view.note_write_under_way());
         },
         "a12", false},
        // A note moved to the trash from the window goes there with everything typed.
        {"the trash",
         [&](app::Tesmora& view) {
             type_in_body(QStringLiteral("2"));
             view.on_trash_note();
             EXPECT_EQ(sql_row(first.id)->deleted, 1);
         },
         "a12", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(other().put_note(first));
        app::Tesmora& view = open_view();
        view.open_note(first.id);
        settle();
        body().moveCursor(QTextCursor::End);
        type_in_body(QStringLiteral("1"));
        view.autosave_if_unchanged(view.editing.edit_generation);
        ASSERT_TRUE(view.note_write_under_way());
        c.meanwhile(view);
        wait_autosave();
        wait_autosave();
        EXPECT_EQ(sql_row(first.id)->body, c.stored);
        EXPECT_EQ(view.editing.dirty, c.dirty_after);
        close_view();
    }
}

TEST_F(EditorCycle, ClosingTheWindowWhileTheAutosaveWritesKeepsEverything)
{
    const records::Note note = add_note("Fermeture", "avant");
    app::Tesmora& view = open_view();
    view.open_note(note.id);
    settle();
    body().moveCursor(QTextCursor::End);
    type_in_body(QStringLiteral(" un"));
    view.autosave_if_unchanged(view.editing.edit_generation);
    ASSERT_TRUE(view.note_write_under_way());
    type_in_body(QStringLiteral(" deux"));
    close_view();
    EXPECT_EQ(sql_row(note.id)->body, "avant un deux");
}

// The writer's connection is another connection to the tick: its writes move the data version.
// The tick that sees only them leaves the lists as the save left them; one that also sees another
// connection's write places every note where a fresh reading does.
TEST_F(EditorCycle, TheTickThatSeesOnlyTheAutosaveChangesNoList)
{
    const records::Note first = add_note("Premier", "un");
    const records::Note second = add_note("Second", "deux");
    app::Tesmora& view = open_view();
    view.open_note(first.id);
    settle();
    body().moveCursor(QTextCursor::End);
    type_in_body(QStringLiteral(" encore"));
    wait_autosave();
    ASSERT_EQ(sql_row(first.id)->body, "un encore");
    const uint64_t generation = view.lists().generation();
    view.poll_tick();
    EXPECT_EQ(view.lists().generation(), generation);
    ASSERT_EQ(view.lists().notes().size(), 2u);
    EXPECT_EQ(view.lists().notes()[1].id, first.id);
    EXPECT_EQ(view.lists().notes()[1], lists::listed_note_of(other().get_note(first.id).value().value(),
                                                             view.lists().notes()[1].rowid));

    // Another process's write: the saved note now comes first, as in a fresh reading.
    records::Note changed = second;
    changed.title = "Second changé";
    ASSERT_TRUE(other().put_note(changed));
    view.poll_tick();
    EXPECT_EQ(view.lists().notes()[0].id, first.id);
    EXPECT_EQ(view.lists().notes()[1].title, "Second changé");
}

TEST_F(EditorCycle, AFailedSaveKeepsTheEditAndIsTriedAgain)
{
    const records::Note note = add_note("Note", "avant");
    const records::Note other_note = add_note("Autre", "x");
    app::Tesmora& view = open_view();
    view.open_note(note.id);
    settle();
    refuse_note_updates();
    body().moveCursor(QTextCursor::End);
    type_in_body(QStringLiteral(" après"));
    wait_autosave();
    EXPECT_TRUE(view.editing.dirty);
    EXPECT_EQ(body().text(), "avant après");
    EXPECT_EQ(sql_row(note.id)->body, "avant");
    ASSERT_TRUE(view.message.toast);
    EXPECT_TRUE(view.message.toast->starts_with("Note non enregistrée")) << *view.message.toast;

    // Neither a reload nor opening another note throws the edit away.
    view.poll_tick();
    EXPECT_EQ(body().text(), "avant après");
    view.open_note(other_note.id);
    EXPECT_EQ(view.editing.open_note_id, note.id);
    EXPECT_EQ(body().text(), "avant après");

    accept_note_updates();
    QTest::qWait(1600);
    EXPECT_FALSE(view.editing.dirty);
    EXPECT_EQ(sql_row(note.id)->body, "avant après");
}

TEST_F(EditorCycle, ACleanEditorFollowsAnotherConnection)
{
    records::Note note = add_note("Suivi", "ancien texte");
    app::Tesmora& view = open_view();
    view.open_note(note.id);
    settle();
    note.body = "nouveau texte";
    ASSERT_TRUE(other().save_note(note));
    view.poll_tick();
    EXPECT_EQ(body().text(), "nouveau texte");
    EXPECT_FALSE(view.editing.dirty);
}

TEST_F(EditorCycle, TypingWinsOverAnotherConnectionWhileDirty)
{
    records::Note note = add_note("Suivi", "ancien");
    app::Tesmora& view = open_view();
    view.open_note(note.id);
    settle();
    body().moveCursor(QTextCursor::End);
    type_in_body(QStringLiteral(" tapé"));
    note.body = "écrit ailleurs";
    ASSERT_TRUE(other().save_note(note));
    view.poll_tick();
    EXPECT_EQ(body().text(), "ancien tapé");
    wait_autosave();
    EXPECT_EQ(sql_row(note.id)->body, "ancien tapé");
    view.poll_tick();
    EXPECT_EQ(body().text(), "ancien tapé");
}

TEST_F(EditorCycle, ASaveTakesANoteTrashedElsewhereBackAndKeepsTypingIntoAPurgedOneAsANewNote)
{
    const records::Note trashed = add_note("Jetée", "contenu");
    const records::Note purged = add_note("Purgée", "secret");
    app::Tesmora& view = open_view();

    // The typing came after the trash: the note comes back out with it, and says so.
    view.open_note(trashed.id);
    settle();
    type_in_body(QStringLiteral("x"));
    ASSERT_TRUE(other().trash_note(trashed.id));
    wait_autosave();
    EXPECT_EQ(sql_row(trashed.id)->body, "xcontenu");
    EXPECT_EQ(sql_row(trashed.id)->deleted, 0);
    ASSERT_TRUE(view.message.toast);
    EXPECT_TRUE(view.message.toast->starts_with("Note remise hors de la corbeille")) << *view.message.toast;
    EXPECT_TRUE(view.lists().listed(trashed.id));
    EXPECT_TRUE(view.lists().trashed_notes().empty());
    // The user goes on writing in the same note.
    view.poll_tick();
    EXPECT_EQ(view.editing.open_note_id, trashed.id);
    type_in_body(QStringLiteral("y"));
    wait_autosave();
    EXPECT_EQ(sql_row(trashed.id)->body, "xycontenu");

    view.open_note(purged.id);
    settle();
    ASSERT_EQ(view.editing.open_note_id, purged.id);
    type_in_body(QStringLiteral("y"));
    ASSERT_TRUE(other().purge_note(purged.id));
    wait_autosave();
    // What was deleted for good stays so; the typing lives on in a note of its own, which the
    // editor goes on in.
    EXPECT_EQ(sql_row(purged.id)->body, "");
    EXPECT_EQ(sql_row(purged.id)->title, "");
    EXPECT_EQ(sql_row(purged.id)->deleted, 2);
    ASSERT_TRUE(view.editing.open_note_id);
    const std::string kept = *view.editing.open_note_id;
    EXPECT_NE(kept, purged.id);
    ASSERT_TRUE(sql_row(kept));
    EXPECT_EQ(sql_row(kept)->title, "Purgée");
    EXPECT_EQ(sql_row(kept)->body, "ysecret");
    EXPECT_EQ(sql_row(kept)->deleted, 0);
    ASSERT_TRUE(view.message.toast);
    EXPECT_TRUE(view.message.toast->starts_with("Note supprimée définitivement ailleurs"))
        << *view.message.toast;
    EXPECT_TRUE(view.lists().listed(kept));
    type_in_body(QStringLiteral("z"));
    wait_autosave();
    EXPECT_EQ(sql_row(kept)->body, "yzsecret");

    // Purged again with nothing typed since: nothing is written, and the next reload closes the
    // note that is gone.
    ASSERT_TRUE(other().trash_note(kept));
    ASSERT_TRUE(other().purge_note(kept));
    ASSERT_TRUE(other().meta_set("autre", "1"));
    view.poll_tick();
    EXPECT_FALSE(view.editing.open_note_id);
}

TEST_F(EditorCycle, NewNotesFollowTheListFilter)
{
    app::Tesmora& view = open_view();
    view.on_filter_folder("projets/2024");
    view.new_note();
    ASSERT_TRUE(view.editing.open_note_id);
    auto created = view.store.get_note(*view.editing.open_note_id);
    ASSERT_TRUE(created && *created);
    EXPECT_EQ((*created)->folder, "projets/2024");
    EXPECT_EQ((*created)->body, "");
    EXPECT_TRUE(body().hasFocus());

    view.on_filter_hashtag("idee");
    view.new_note();
    EXPECT_EQ(body().text(), "\n\n#idee");
    EXPECT_EQ(view.inputs.title_input->text(), QString());
}

TEST_F(EditorCycle, EditsAreHighlightedAndAnalysedAsTheyAreTyped)
{
    const records::Note note = add_note("H", "");
    app::Tesmora& view = open_view();
    view.open_note(note.id);
    settle();
    type_in_body(QStringLiteral("#projet"));
    QTest::keyClick(&body(), Qt::Key_Return);
    type_in_body(QStringLiteral("- un"));
    QTest::keyClick(&body(), Qt::Key_Return);
    type_in_body(QStringLiteral("- deux"));
    const auto& highlights = body().highlighter()->highlights();
    ASSERT_EQ(highlights.size(), 1u);
    EXPECT_EQ(highlights[0].start, 0u);
    EXPECT_EQ(highlights[0].end, 7u);
    EXPECT_EQ(view.editing.editor_highlights, body().highlighter());
    ASSERT_EQ(view.editing.editor_analysis.bullets.size(), 1u);
    EXPECT_EQ(view.editing.editor_analysis.bullets[0].first, 1u);
    // The formats are on the text: the hashtag is drawn in the accent colour.
    const QTextBlock block = body().document()->firstBlock();
    const auto formats = block.layout()->formats();
    ASSERT_FALSE(formats.isEmpty());
    EXPECT_EQ(formats[0].format.foreground().color(), theme::PALETTE[16]);
    // Highlighting is no edit.
    view.save_open_note();
    body().set_highlights({});
    EXPECT_FALSE(view.editing.dirty);
}
