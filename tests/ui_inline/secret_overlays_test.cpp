// Passwords in the window: offered for hiding by the banner, masked once confirmed, in the editor
// (the overlays and their dots), in what `tesmora mcp` answers and in what is sent to the model;
// shown in clear while pointed at, copied on a click; a failed write of the answer says so and
// hides nothing.
#include "inline_fixture.h"

#include "mcp/mcp_child.h"
#include "remember/fake_messages_api.h"
#include "secrets/digest.h"
#include "ui/accessible_tree.h"
#include "ui/body/body_accessible.h"
#include "ui/inline/secret_views.h"
#include "ui/notes/row_texts.h"
#include "ui/window_texts.h"
#include "ui_notes/language_guard.h"

#include <QAccessible>
#include <QPlainTextEdit>

#include <QClipboard>
#include <QGuiApplication>

#include <csignal>

using namespace tesmora;
using namespace tesmora::ui;
using tesmora::ui::testing::GENEROUS_MS;

namespace {

// It is quoted in the notes below, typed nowhere, and looked for as a plain substring in
// everything the window, the store and the model request give out.
constexpr const char* PASSWORD = "Xy7#kq9Lm2!";
// Eight dots, whatever the length of the password: the 11 characters of PASSWORD shrink by 3 at
// each place they are masked, which is what shifts the positions in the screen reader test.
constexpr const char* MASK = "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";

class SecretOverlays : public tesmora::ui::testing::InlineTest
{
protected:
    // The password stands twice, once after a key and once in the middle of a sentence, so a test
    // can tell hiding the value from hiding one field. The login line adds a third copy button,
    // copier-2, after those of the two passwords.
    std::string open_note_with_password(int width = 1320, int height = 840)
    {
        records::Note note =
            add_note("Wifi", fmt::format("Maison\nmdp : {}\nencore {} ici\nlogin: bob", PASSWORD, PASSWORD));
        app::Tesmora& view = open_view(width, height);
        view.open_note(note.id);
        settle();
        return note.id;
    }

    // Reads the marks back from the store and not from the view, so an answer kept in memory alone
    // would fail here. The result has two levels: the read may fail, or succeed and find no note;
    // both record a failure and give empty marks.
    records::SecretMarks stored_marks(const std::string& id)
    {
        auto note = other().get_note(id);
        EXPECT_TRUE(note && *note);
        return note && *note ? (*note)->secrets : records::SecretMarks{};
    }

    // The text `tesmora mcp` gives for the note, read by the shipped executable from the store.
    std::string mcp_body(const std::string& id)
    {
        // Writing to a child that has already exited would otherwise end the whole test program by
        // signal; ignored, the write just fails and the test can report it.
        std::signal(SIGPIPE, SIG_IGN);
        tesmora::testing::McpChild child(TESMORA_BINARY, dir_.path().toStdString());
        EXPECT_TRUE(child.running());
        // The request is one line of JSON ended by a newline. The id is pasted in without
        // escaping, so it must hold no quote or backslash.
        child.send(
            R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"lire_note","arguments":{"id":")" +
            id + "\"}}}\n");
        // The answer is read before the child's input is closed. With no line in 30 seconds the
        // text returned is empty, which would satisfy a check that the password is absent; the
        // failure recorded here and the checks for the mask cover that case.
        const auto line = child.read_line(std::chrono::seconds(30));
        child.close_input();
        EXPECT_TRUE(line);
        return line.value_or("");
    }
};

// Follows one answer through each place the note's text goes: the editor, the stored marks, the
// list row, the MCP answer and the model request. The mark has to be stored before the later
// steps, since the MCP child reads the store in a process of its own.
TEST_F(SecretOverlays, ConfirmingHidesThePasswordInTheEditorInMcpAndForTheModel)
{
    const std::string id = open_note_with_password();
    app::Tesmora& view = *view_;
    ASSERT_TRUE(shows("b-mdp"));
    EXPECT_TRUE(texts("b-mdp").contains("« Xy7••• » ressemble à un mot de passe. Est-ce un mot de passe?"));
    EXPECT_FALSE(shown_now("secret-0"));
    // Before any answer the store gives the password in clear.
    EXPECT_NE(mcp_body(id).find(PASSWORD), std::string::npos);

    click("b-mdp-oui");
    // The store holds a digest of the password, not the password, and a single one although the
    // note has it twice.
    EXPECT_EQ(stored_marks(id).yes, std::vector<std::string>{secrets::short_digest(PASSWORD)});
    ASSERT_TRUE(shows("secret-0"));
    EXPECT_TRUE(shown_now("secret-1"));
    EXPECT_TRUE(shown_now("secret-flou-0"));
    EXPECT_TRUE(shown_now("secret-flou-1"));
    EXPECT_TRUE(shown_now("copier-0"));
    EXPECT_TRUE(shown_now("copier-1"));
    EXPECT_TRUE(shown_now("copier-2"));
    EXPECT_FALSE(shown_now("b-mdp"));

    // The notes list draws the row from the note as the view now holds it: masked.
    const QModelIndex row = row_index("note-0");
    ASSERT_TRUE(row.isValid());
    const records::ListedNote* listed = column().model()->note_at(row.row());
    ASSERT_TRUE(listed);
    const std::string preview =
        notes::note_row_values(*listed, view_->lists().preview_of(*listed), false, records::now_millis())
            .preview;
    // The two checks go together: an empty or cut preview would pass the first one, so the second
    // asks for the mask as well.
    EXPECT_EQ(preview.find(PASSWORD), std::string::npos) << preview;
    EXPECT_NE(preview.find(MASK), std::string::npos) << preview;

    const std::string answer = mcp_body(id);
    EXPECT_EQ(answer.find(PASSWORD), std::string::npos) << answer;
    EXPECT_NE(answer.find(MASK), std::string::npos) << answer;

    // The note's next analysis sends the masked text to the model.
    remember_test::FakeMessagesApi api;
    // The reply, the endpoint, the short delay and the key are all in place before the typing
    // below, which is what sets off the analysis.
    api.reply_text("[]");
    view.ai.messages_endpoint = api.endpoint();
    view.ai.analysis_delay = std::chrono::milliseconds(10);
    ASSERT_TRUE(other().meta_set("claude_api_key", "sk-test"));
    body().moveCursor(QTextCursor::End);
    type_in_body(" ok");
    ASSERT_TRUE(QTest::qWaitFor([&] { return api.request_count() > 0; }, GENEROUS_MS));
    const std::string sent = api.requests().back().body;
    EXPECT_EQ(sent.find(PASSWORD), std::string::npos);
    EXPECT_NE(sent.find(MASK), std::string::npos);
}

// The revealed password is one state of the view, not of an overlay: pointing at the second
// occurrence takes the dots off both, and leaving brings them back.
TEST_F(SecretOverlays, PointingRevealsEveryOccurrenceAndClicksCopy)
{
    const std::string id = open_note_with_password();
    app::Tesmora& view = *view_;
    ASSERT_TRUE(shows("b-mdp-oui"));
    click("b-mdp-oui");
    ASSERT_TRUE(shows("secret-1"));

    QTest::mouseMove(widget("secret-1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.shown.revealed_secret.has_value(); }, GENEROUS_MS));
    settle();
    EXPECT_FALSE(shown_now("secret-flou-0"));
    EXPECT_FALSE(shown_now("secret-flou-1"));
    // Moving to the title takes the pointer off the overlay, which clears the revealed state; the
    // wait is for that state, and the dots are checked after it.
    QTest::mouseMove(view.inputs.title_input);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.shown.revealed_secret; }, GENEROUS_MS));
    settle();
    EXPECT_TRUE(shown_now("secret-flou-0"));

    click("secret-0");
    // The copy is the real password even though its dots are drawn at that moment.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), PASSWORD);
    EXPECT_EQ(toast_text(), "Mot de passe copié");
    click("copier-2");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "bob");
    EXPECT_EQ(toast_text(), "Utilisateur copié");
    {
        tesmora::ui::testing::LanguageGuard english("en");
        view.render();
        settle();
        click("copier-2");
        EXPECT_EQ(toast_text(), "Username copied");
    }
    (void)id;
}

// A screen reader speaks a button's name, so a name holding the value would say aloud what the
// mask hides.
TEST_F(SecretOverlays, EachCopyButtonSaysWhichFieldItCopiesAndNeverTheValue)
{
    open_note_with_password();
    app::Tesmora& view = *view_;
    ASSERT_TRUE(shows("b-mdp-oui"));
    click("b-mdp-oui");
    ASSERT_TRUE(shows("copier-2"));
    struct Case
    {
        const char* lang;
        std::vector<QString> names; // of copier-0, copier-1, copier-2
    };
    const Case cases[] = {
        {"fr",
         {"Copier «\u00a0Mot de passe\u00a0»", "Copier «\u00a0Mot de passe\u00a0»",
          "Copier «\u00a0Utilisateur\u00a0»"}},
        {"en", {"Copy “Password”", "Copy “Password”", "Copy “Username”"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        tesmora::ui::testing::LanguageGuard language(c.lang);
        view.render();
        settle();
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            const std::string id = fmt::format("copier-{}", i);
            // Waiting for the button first also guarantees that the pointer dereferenced on the
            // next line is not null.
            ASSERT_TRUE(shows(id));
            QAccessibleInterface* button = tesmora::ui::testing::accessible(*widget(id));
            EXPECT_EQ(button->role(), QAccessible::Button) << id;
            const QString name = button->text(QAccessible::Name);
            EXPECT_EQ(name.toStdString(), c.names[i].toStdString()) << id;
            EXPECT_FALSE(name.contains(QString::fromUtf8(PASSWORD)) || name.contains("bob")) << id;
        }
    }
}

// A refusal is remembered as a digest too, in the list opposite to the confirmed ones, and a
// digest stands in one list at a time.
TEST_F(SecretOverlays, DeclaredNotSecretGetsNeitherMaskNorButton)
{
    records::Note note = add_note("Wifi", fmt::format("mdp : {}", PASSWORD));
    app::Tesmora& view = open_view(600, 800);
    view.open_note(note.id);
    ASSERT_TRUE(shows("b-mdp-non"));
    click("b-mdp-non");
    EXPECT_EQ(stored_marks(note.id).no, std::vector<std::string>{secrets::short_digest(PASSWORD)});
    view.render();
    settle();
    // These look for the widgets themselves, not for visible ones: an overlay built but hidden
    // would fail.
    EXPECT_FALSE(widget("b-mdp"));
    EXPECT_FALSE(widget("secret-0"));
    EXPECT_FALSE(widget("copier-0"));

    // Changing one's mind moves the digest from one list to the other, once.
    view.answer_password_banner(PASSWORD, true);
    // The same answer given twice must leave one digest; comparing with a list of one element
    // catches a duplicate.
    view.answer_password_banner(PASSWORD, true);
    const records::SecretMarks marks = stored_marks(note.id);
    EXPECT_TRUE(marks.no.empty());
    EXPECT_EQ(marks.yes, std::vector<std::string>{secrets::short_digest(PASSWORD)});
    ASSERT_TRUE(shows("secret-0"));
}

// The write comes before the display: when it is refused, neither the view's copy of the note nor
// the store gains the mark, and the banner stays so that the answer can be given again.
TEST_F(SecretOverlays, AFailedWriteShowsTheErrorAndHidesNothing)
{
    const std::string id = open_note_with_password();
    app::Tesmora& view = *view_;
    ASSERT_TRUE(shows("b-mdp-oui"));
    // Has to come after the note is created and opened, and before the click whose write it
    // refuses.
    refuse_note_updates();
    click("b-mdp-oui");
    EXPECT_NE(toast_text().find("disque plein"), std::string::npos) << toast_text();
    ASSERT_TRUE(view.lists().listed(id));
    ASSERT_TRUE(view.open_stored_note());
    EXPECT_TRUE(view.open_stored_note()->secrets.yes.empty());
    EXPECT_TRUE(stored_marks(id).yes.empty());
    view.render();
    settle();
    EXPECT_FALSE(widget("secret-0"));
    EXPECT_TRUE(shown_now("b-mdp"));

    accept_note_updates();
    click("b-mdp-oui");
    EXPECT_TRUE(shows("secret-0"));
}

TEST_F(SecretOverlays, IdleMaskedPasswordAnimatesItsDotsWithoutRedrawingTheWindow)
{
    open_note_with_password();
    ASSERT_TRUE(shows("b-mdp-oui"));
    click("b-mdp-oui");
    ASSERT_TRUE(shows("secret-flou-0"));
    // A pointer resting on the password would reveal it and take the dots away, so it is parked on
    // the title before the animation is measured.
    QTest::mouseMove(view_->inputs.title_input);
    settle();
    auto* dots = view_->findChild<inline_blocks::SecretDots*>("secret-flou-0");
    ASSERT_TRUE(dots);
    EXPECT_TRUE(dots->animating());

    app::testing::ScopedEnv trace("TESMORA_DEBUG_RENDERS", "");
    app::testing::StderrCapture capture;
    // The counter runs from the widget's creation, so the frames already painted are subtracted.
    const uint64_t frames = dots->frames_painted();
    QTest::qWait(2500);
    const std::string out = capture.finish();
    const uint64_t painted = dots->frames_painted() - frames;
    int renders = 0;
    // Each search restarts one character after the last match. The 13 characters compared are
    // "render Notes " with its final space, so renders of another screen are found but not
    // counted.
    for (std::size_t at = out.find("render "); at != std::string::npos; at = out.find("render ", at + 1)) {
        if (out.compare(at, 13, "render Notes ") == 0) ++renders;
    }
    // The dots move many times a second; the window is drawn only by the one-second tick.
    EXPECT_GE(painted, 10u);
    // In 2.5 seconds a one-second tick falls two or three times; a fourth render is tolerated,
    // while a render for each frame of the dots would go well past it.
    EXPECT_LE(renders, 4);

    // Hidden, the dots stop.
    view_->on_show_tasks();
    // The same pointer is read after the change of screen, so this relies on the dots being hidden
    // with the notes and not deleted.
    settle();
    EXPECT_FALSE(dots->isVisible());
    EXPECT_FALSE(dots->animating());
}

// The spoken text and the stored text have different lengths, so besides the masking this checks
// the translation of positions in both directions, for calls and for events.
TEST_F(SecretOverlays, AScreenReaderReadsTheBodyWithItsConfirmedPasswordsMasked)
{
    const std::string body =
        fmt::format("Maison\nmdp : {}\nencore {} ici\nautre Zz9!zz9!zz", PASSWORD, PASSWORD);
    records::Note note = add_note("Wifi", body);
    // The mark is saved with the note, so the overlays show on opening without going through the
    // banner.
    note.secrets.yes = {secrets::short_digest(PASSWORD)};
    ASSERT_TRUE(other().save_note(note));
    app::Tesmora& view = open_view();
    view.open_note(note.id);
    ASSERT_TRUE(shows("secret-0"));

    // The whole text, and each line of it, reads as the picture shows it; the password nobody
    // confirmed reads as written.
    const QString expected =
        QString::fromStdString(fmt::format("Maison\nmdp : {}\nencore {} ici\nautre Zz9!zz9!zz", MASK, MASK));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view.inputs.body_editor);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible->text(QAccessible::Value), expected);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    // The count is that of the spoken text, 6 less than the stored one: two masks, each 3 shorter
    // than the password.
    ASSERT_EQ(text->characterCount(), expected.size());
    EXPECT_EQ(text->text(0, text->characterCount()), expected);
    int start = 0, end = 0;
    EXPECT_TRUE(text->textAtOffset(static_cast<int>(expected.indexOf("encore")), QAccessible::LineBoundary,
                                   &start, &end)
                    .startsWith(QString::fromStdString(fmt::format("encore {} ici", MASK))));

    // Positions go between the two texts: the cursor after the password is read after the mask,
    // and a position inside the mask puts the cursor before the password.
    const QString stored = QString::fromStdString(body);
    QTextCursor cursor = view.inputs.body_editor->textCursor();
    // The stored position is 43 and the spoken one 37, both occurrences of the password lying
    // before it.
    cursor.setPosition(static_cast<int>(stored.indexOf(" ici")));
    view.inputs.body_editor->setTextCursor(cursor);
    EXPECT_EQ(text->cursorPosition(), expected.indexOf(" ici"));
    text->setCursorPosition(static_cast<int>(expected.indexOf("encore") + 7 + 3));
    EXPECT_EQ(view.inputs.body_editor->textCursor().position(), stored.indexOf("encore") + 7);
    // Spoken positions 29 to 37 cover the mask exactly and become 32 to 43 in the editor, so the
    // selection there holds all 11 characters in clear.
    text->setSelection(0, static_cast<int>(expected.indexOf("encore") + 7),
                       static_cast<int>(expected.indexOf(" ici")));
    EXPECT_EQ(view.inputs.body_editor->textCursor().selectedText(), QString::fromUtf8(PASSWORD));

    // What Qt's text control tells of the note's text as it opens, and of a move of the cursor
    // after the password, reaches a screen reader in the spoken text's terms.
    QAccessibleTextUpdateEvent opened(view.inputs.body_editor, 0, QString(3, u' '), stored);
    const auto told = body::spoken_event(opened);
    ASSERT_NE(told, nullptr);
    // The type is asserted before the casts below, which are valid for an update event alone.
    ASSERT_EQ(told->type(), QAccessible::TextUpdated);
    EXPECT_EQ(static_cast<QAccessibleTextUpdateEvent&>(*told).textInserted(), expected);
    EXPECT_EQ(static_cast<QAccessibleTextUpdateEvent&>(*told).textRemoved(), QString(3, u' '));
    const int line = static_cast<int>(stored.indexOf("encore"));
    // The 16 characters are "encore " and the first 9 of the password: an insertion that stops
    // inside the password is still told with a whole mask, so no part of it is spoken. Its
    // position goes from 25 to 22, one mask lying before it.
    QAccessibleTextInsertEvent typed(view.inputs.body_editor, line, stored.mid(line, 16));
    const auto told_typed = body::spoken_event(typed);
    ASSERT_NE(told_typed, nullptr);
    EXPECT_EQ(static_cast<QAccessibleTextInsertEvent&>(*told_typed).changePosition(),
              expected.indexOf("encore"));
    EXPECT_EQ(static_cast<QAccessibleTextInsertEvent&>(*told_typed).textInserted(),
              QString::fromStdString(fmt::format("encore {}", MASK)));
    QAccessibleTextCursorEvent moved(view.inputs.body_editor, static_cast<int>(stored.indexOf(" ici")));
    const auto told_moved = body::spoken_event(moved);
    ASSERT_NE(told_moved, nullptr);
    EXPECT_EQ(static_cast<QAccessibleTextCursorEvent&>(*told_moved).cursorPosition(),
              expected.indexOf(" ici"));

    // Nothing else of the window says the password either.
    EXPECT_EQ(tesmora::ui::testing::texts_holding(tesmora::ui::testing::spoken_texts(view), PASSWORD),
              QStringList());
}

} // namespace
