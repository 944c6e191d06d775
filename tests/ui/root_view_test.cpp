/*
 * Checks what opening the view does with the store and the environment it finds, then how keys,
 * typing and late callbacks act on it. Settings, notes and environment variables are put in place
 * before open_view(), because these tests look at what start-up makes of them. In the welcome and
 * link tests, close_view() followed by open_view() opens again on the same store, which shows what
 * the first run left behind.
 */
#include "view_fixture.h"

#include "ui/app/weak_view.h"

#include <QApplication>

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace tesmora;
using namespace tesmora::ui::app;
using namespace tesmora::ui::lists;
using namespace tesmora::ui::app::testing;

using RootView = ViewTest;

TEST_F(RootView, EmptyStoreGetsTheWelcomeNoteOpenOnTheNotesScreen)
{
    Tesmora& view = open_view();
    ASSERT_EQ(view.lists().notes().size(), 1u);
    const records::Note welcome = view.lists().stored_note(view.lists().notes()[0].id).value();
    EXPECT_EQ(welcome.title, "Tesmora");
    EXPECT_EQ(welcome.folder, "");
    // A count of UTF-8 bytes, in which an accented letter takes two, so it has to follow the
    // welcome text whenever that is edited.
    EXPECT_EQ(welcome.body.size(), 387u);
    EXPECT_TRUE(welcome.body.starts_with("Bienvenue dans Tesmora! #bienvenue\n"));
    EXPECT_EQ(view.editing.open_note_id, welcome.id);
    EXPECT_EQ(view.shown.view, View::Notes);
    // The note is open, yet the narrow layout would still start on the list, since no start-up
    // variable asked for this note.
    EXPECT_FALSE(view.editing.editor_shown);
    EXPECT_EQ(view.inputs.title_input->text(), QStringLiteral("Tesmora"));
    EXPECT_FALSE(view.editing.dirty);

    close_view();
    Tesmora& again = open_view();
    // The welcome note is now an ordinary stored note: it is not made twice, and the second start
    // goes to the timeline with nothing open.
    EXPECT_EQ(again.lists().notes().size(), 1u);
    EXPECT_EQ(again.shown.view, View::Timeline);
    EXPECT_FALSE(again.editing.open_note_id);
    // A store that already holds notes starts the counter on its true value, without easing.
    EXPECT_EQ(again.counters.shown_word_count, static_cast<double>(again.counters.word_count));
    EXPECT_GT(again.counters.word_count, 0u);
}

TEST_F(RootView, AStoreWhoseNotesAreAllInTheTrashGetsTheWelcomeNoteAgain)
{
    const records::Note old = add_note("Vieille", "");
    // Trashing takes the note out of notes(), and it is that live list which decides whether a
    // welcome note is made.
    ASSERT_TRUE(other().trash_note(old.id));
    Tesmora& view = open_view();
    ASSERT_EQ(view.lists().notes().size(), 1u);
    EXPECT_EQ(view.lists().notes()[0].title, "Tesmora");
}

TEST_F(RootView, EnglishSettingGivesEnglishTextsAndPlaceholders)
{
    ASSERT_TRUE(other().meta_set("lang", "en"));
    Tesmora& view = open_view();
    EXPECT_EQ(view.lang, "en");
    const std::string body = view.lists().stored_note(view.lists().notes()[0].id).value().body;
    EXPECT_TRUE(body.starts_with("Welcome to Tesmora! #welcome\n"));
    EXPECT_EQ(body.size(), 334u);
    EXPECT_EQ(view.lists().notes()[0].body_size, 334u);
    EXPECT_EQ(view.inputs.title_input->placeholderText(), QStringLiteral("Title"));
    EXPECT_EQ(view.inputs.search_input->placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(view.inputs.new_task_input->placeholderText(), QStringLiteral("New task…"));
    EXPECT_EQ(view.inputs.body_editor->placeholderText(),
              QStringLiteral("Write… #hashtag to file, - for a list"));
    EXPECT_EQ(view.inputs.api_key_input->echoMode(), QLineEdit::Password);
}

TEST_F(RootView, ServerAddressInputStartsWithTheStoredPeers)
{
    ASSERT_TRUE(other().meta_set("sync_peers", "serveur.ts.net,100.64.0.2"));
    Tesmora& view = open_view();
    // Stored with a bare comma, shown with a comma and a space.
    EXPECT_EQ(view.inputs.server_address_input->text(), QStringLiteral("serveur.ts.net, 100.64.0.2"));
}

TEST_F(RootView, StartupVariablesChooseTheScreenAndTheNote)
{
    // The three optional strings become environment variables; one without a value leaves its
    // variable unset.
    struct Case
    {
        const char* name;
        std::optional<std::string> open, view, tab;
        bool phone_tasks;
        View expected_view;
        std::optional<std::string> expected_title; // of the open note
        bool due_tab;
    };
    // Values are matched by exact case, and one that matches nothing leaves the plain start on the
    // timeline. In the last case both variables take effect in turn: the note is opened, then the
    // screen moves to the trash with the note still open.
    const Case cases[] = {
        {"nothing", {}, {}, {}, false, View::Timeline, {}, false},
        {"view tasks", {}, "tasks", {}, false, View::Tasks, {}, false},
        {"view in capitals", {}, "Notes", {}, false, View::Timeline, {}, false},
        {"no timeline value", {}, "timeline", {}, false, View::Timeline, {}, false},
        {"open by prefix", "Cour", {}, {}, false, View::Notes, "Courses", false},
        {"open is case-sensitive", "cour", {}, {}, false, View::Timeline, {}, false},
        {"open empty takes the first", "", {}, {}, false, View::Notes, "Récent", false},
        {"tab due wins over settings", {}, "settings", "due", false, View::Notes, {}, true},
        {"view after open", "Cour", "trash", {}, true, View::Trash, "Courses", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ScopedEnv data("TESMORA_DATA", dir.path().toStdString());
        {
            // This store closes at the end of the block, before the view opens the same directory.
            auto store = store::Store::open(dir.path().toStdString());
            ASSERT_TRUE(store);
            records::Note courses = records::Note::create("Courses", "", "");
            ASSERT_TRUE(store->save_note(courses));
            records::Note recent = records::Note::create("Récent", "", "");
            // Later than the other note, so it heads the list and is the one an empty prefix
            // picks.
            recent.modified = courses.modified + 1000;
            ASSERT_TRUE(store->put_note(recent));
        }
        ScopedEnv open("TESMORA_OPEN", c.open), view_var("TESMORA_VIEW", c.view), tab("TESMORA_TAB", c.tab),
            phone("TESMORA_PHONE_TASKS", c.phone_tasks ? std::optional<std::string>("") : std::nullopt);
        Tesmora& view = open_view();
        EXPECT_EQ(view.shown.view, c.expected_view);
        EXPECT_EQ(view.shown.due_tab, c.due_tab);
        EXPECT_EQ(view.editing.note_tasks_shown, c.phone_tasks);
        // The narrow layout starts on the list, unless a start-up variable opened a note.
        EXPECT_EQ(view.editing.editor_shown, c.expected_title.has_value());
        if (c.expected_title) {
            ASSERT_TRUE(view.editing.open_note_id);
            auto note = std::find_if(
                view.lists().notes().begin(), view.lists().notes().end(),
                [&](const records::ListedNote& n) { return n.id == *view.editing.open_note_id; });
            ASSERT_NE(note, view.lists().notes().end());
            EXPECT_EQ(note->title, *c.expected_title);
        } else {
            EXPECT_FALSE(view.editing.open_note_id);
        }
        // The view must go before the end of the turn, when the variables are put back and the
        // directory is deleted.
        close_view();
    }
}

TEST_F(RootView, KeyBindingsMakeANoteAndGoToTheSearch)
{
    add_note("a", "");
    Tesmora& view = open_view();
    // Key focus belongs to the active window, so the check of the search input's focus would be
    // unreliable without this wait.
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // Both shortcuts are tried from a screen other than the notes, so the switch to that screen is
    // part of what is checked.
    view.shown.view = View::Settings;
    view.render();

    const std::size_t before = view.lists().notes().size();
    QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
    settle();
    EXPECT_EQ(view.lists().notes().size(), before + 1);
    EXPECT_EQ(view.shown.view, View::Notes);
    ASSERT_TRUE(view.editing.open_note_id);
    const std::string opened = *view.editing.open_note_id;

    view.shown.view = View::Trash;
    view.render();
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    settle();
    EXPECT_EQ(view.shown.view, View::Notes);
    EXPECT_EQ(view.editing.open_note_id, opened);
    // The caret goes to the search input once a notes list shows it.
    if (view.screen(Panel::NoteList)) {
        EXPECT_TRUE(view.inputs.search_input->hasFocus());
    }
}

TEST_F(RootView, TypingInTheSearchGoesToTheNotes)
{
    add_note("a", "");
    Tesmora& view = open_view();
    ASSERT_EQ(view.shown.view, View::Timeline);
    // setText() emits textChanged at once, and the check follows without settling, so the screen
    // has to change inside that signal.
    view.inputs.search_input->setText("a");
    EXPECT_EQ(view.shown.view, View::Notes);
}

TEST_F(RootView, ACallbackWhoseViewIsGoneDoesNothing)
{
    add_note("a", "");
    open_view();
    WeakView weak(view_.get());
    bool ran = false;
    // Run once while the view lives, so that the refusal further down can only come from the view
    // being gone.
    EXPECT_TRUE(update_view(weak, [&](Tesmora&) { ran = true; }));
    EXPECT_TRUE(ran);

    // A click queued just before the window closes does nothing.
    QWidget* entry = element("nav-taches");
    QTest::mousePress(entry, Qt::LeftButton);
    close_view();
    settle();
    ran = false;
    EXPECT_FALSE(update_view(weak, [&](Tesmora&) { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST_F(RootView, FirstRunLinksTheClaudeClientsOnce)
{
    // No Claude folder and no claude tool: nothing of the user's is touched.
    QTemporaryDir home;
    // The home and configuration folders hold nothing and PATH leads nowhere, so the result does
    // not depend on what the machine running the test has installed.
    ScopedEnv no_link("TESMORA_NO_LINK", std::nullopt), home_var("HOME", home.path().toStdString()),
        config("XDG_CONFIG_HOME", home.path().toStdString() + "/config"), path("PATH", "/nonexistent");
    StderrCapture capture;
    Tesmora& view = open_view();
    const std::string err = capture.finish();
    EXPECT_NE(err.find("tesmora : Claude Desktop : pas installé ; Claude Code : "), std::string::npos) << err;
    // Marked as done although nothing was found, which is why the second start prints no such
    // line.
    EXPECT_EQ(view.store.meta_get("claude_linked"), "1");
    EXPECT_FALSE(view.claude_desktop_found);
    close_view();

    StderrCapture again;
    open_view();
    EXPECT_EQ(again.finish().find("tesmora : "), std::string::npos);
}

TEST_F(RootView, AnyStoredLinkValueOrTheVariableSkipsTheLink)
{
    QTemporaryDir home;
    ScopedEnv home_var("HOME", home.path().toStdString()),
        config("XDG_CONFIG_HOME", home.path().toStdString() + "/config"), path("PATH", "/nonexistent");
    {
        // With the variable unset, the stored value alone must stop the link. A stored 0 does so
        // just as 1 would, since its presence counts and not its meaning.
        ScopedEnv no_link("TESMORA_NO_LINK", std::nullopt);
        ASSERT_TRUE(other().meta_set("claude_linked", "0"));
        StderrCapture capture;
        open_view();
        EXPECT_EQ(capture.finish().find("tesmora : "), std::string::npos);
        close_view();
    }
    ASSERT_TRUE(other().meta_set("claude_linked", ""));
    ScopedEnv no_link("TESMORA_NO_LINK", "");
    StderrCapture capture;
    open_view();
    EXPECT_EQ(capture.finish().find("tesmora : "), std::string::npos);
}
