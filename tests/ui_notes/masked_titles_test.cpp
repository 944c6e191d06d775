// A title the user typed that holds a password confirmed in the note is masked wherever the window
// shows it, as a title taken from the body is: the timeline, the notes list, the tasks screen, the
// due tab and the trash, in what they show and what a screen reader reads. The window's own search
// still finds the note by what the user wrote.
#include "notes_fixture.h"

#include "secrets/digest.h"
#include "secrets/redact.h"
#include "ui/window_texts.h"

#include <fmt/format.h>

#include <functional>

using namespace tesmora;
using namespace tesmora::ui;
using tesmora::ui::testing::NotesTest;
using tesmora::ui::testing::shown_texts;
using tesmora::ui::testing::spoken_texts;
using tesmora::ui::testing::texts_holding;

namespace {

constexpr const char* PASSWORD = "Zq7vK2pLm9xR";

using MaskedTitles = NotesTest;

TEST_F(MaskedTitles, ATypedTitleIsMaskedOnEveryScreenThatShowsIt)
{
    records::Note note = records::Note::create(
        fmt::format("Wifi password: {}", PASSWORD),
        fmt::format("box du salon\npassword: {}\n- [ ] changer la box demain", PASSWORD), "");
    note.secrets.yes = {secrets::short_digest(PASSWORD)};
    ASSERT_TRUE(other().save_note(note));
    const std::string masked = std::string("Wifi password: ") + secrets::password_mask;

    struct Screen
    {
        const char* what;
        std::function<void(app::Tesmora&)> show;
    };
    const Screen screens[] = {
        {"le fil", [](app::Tesmora& v) { v.on_show_timeline(); }},
        {"la liste des notes", [](app::Tesmora& v) { v.on_show_all_notes(); }},
        {"les tâches", [](app::Tesmora& v) { v.on_show_tasks(); }},
        {"les échéances",
         [](app::Tesmora& v) {
             v.on_show_all_notes();
             v.on_due_tab();
         }},
    };
    app::Tesmora& view = open_view();
    ASSERT_FALSE(view.editing.open_note_id);
    ASSERT_EQ(view.lists().notes().size(), 1u);
    EXPECT_EQ(view.lists().notes()[0].title, masked);
    for (const Screen& screen : screens) {
        screen.show(view);
        settle();
        const QStringList shown = shown_texts(view), spoken = spoken_texts(view);
        EXPECT_EQ(texts_holding(shown, PASSWORD), QStringList()) << screen.what;
        EXPECT_EQ(texts_holding(spoken, PASSWORD), QStringList()) << screen.what;
        EXPECT_FALSE(texts_holding(shown + spoken, QString::fromStdString(masked)).isEmpty()) << screen.what;
    }

    // The user's own search finds the note by its words, the password included.
    view.on_show_all_notes();
    view.inputs.search_input->setText(QString::fromUtf8(PASSWORD));
    settle();
    EXPECT_EQ(visible_ids(), std::vector<std::string>{note.id});
    // What the user typed in the search field is theirs.
    view.inputs.search_input->clear();

    ASSERT_TRUE(other().trash_note(note.id));
    view.reload();
    view.on_show_trash();
    settle();
    EXPECT_EQ(texts_holding(shown_texts(view) + spoken_texts(view), PASSWORD), QStringList())
        << "la corbeille";
    ASSERT_EQ(view.lists().trashed_notes().size(), 1u);
    EXPECT_EQ(view.lists().trashed_notes()[0].title, masked);
}

} // namespace
