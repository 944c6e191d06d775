// A password the user confirmed stays masked in every row that shows a task line or a remembered
// point: the open note's list right under the editor, the tasks screen, the due tab and the AI
// panel, wide and narrow, in what the rows show and in what a screen reader reads of the window.
#include "ui/view_fixture.h"
#include "ui/window_texts.h"

#include "remember/note_analysis.h"
#include "secrets/digest.h"
#include "secrets/redact.h"
#include "ui/lists/note_lists.h"

#include <QAccessible>
#include <QLabel>

#include <fmt/format.h>

#include <functional>

namespace tesmora::ui::app::testing {
namespace {

using tesmora::ui::testing::shown_texts;
using tesmora::ui::testing::spoken_texts;
using tesmora::ui::testing::texts_holding;

constexpr const char* PASSWORD = "Kx9!mQ2#pz";
const std::string MASK = secrets::password_mask;

class MaskedTaskRows : public ViewTest
{
protected:
    records::Note add_task_note(bool confirmed)
    {
        records::Note note = records::Note::create(
            "Maison",
            fmt::format("courses\n- [ ] changer le code {} demain\n- [x] code: {}", PASSWORD, PASSWORD), "");
        if (confirmed) note.secrets.yes = {secrets::short_digest(PASSWORD)};
        EXPECT_TRUE(other().save_note(note));
        return note;
    }

    // The text of the row `id` and what a screen reader names it; empty when it is not shown.
    std::pair<QString, QString> row(const std::string& id, const char* text_id)
    {
        (void)QTest::qWaitFor(
            [&] {
                QWidget* found = element(id.c_str());
                return found && found->isVisible();
            },
            5000);
        QWidget* found = element(id.c_str());
        if (!found || !found->isVisible()) return {};
        auto* text = found->findChild<QLabel*>(QString::fromUtf8(text_id));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(found);
        return {text ? text->text() : QString(),
                accessible ? accessible->text(QAccessible::Name) : QString()};
    }

    // Nothing the window shows or says holds the password.
    void expect_masked_everywhere(const std::string& where)
    {
        EXPECT_EQ(texts_holding(shown_texts(*view_), PASSWORD), QStringList()) << where;
        EXPECT_EQ(texts_holding(spoken_texts(*view_), PASSWORD), QStringList()) << where;
    }
};

TEST_F(MaskedTaskRows, EveryTaskAndPointRowShowsAndSaysTheMaskedText)
{
    const records::Note note = add_task_note(true);
    // Asked before the password was confirmed, the model wrote it in a point.
    ASSERT_TRUE(other().save_ai_points(note.id, remember::note_fingerprint(note),
                                       {{fmt::format("changer le code {}", PASSWORD), "", "a_faire"}}));
    const QString masked_task = QString::fromStdString("changer le code " + MASK + " demain");
    const QString masked_point = QString::fromStdString("changer le code " + MASK);

    struct Screen
    {
        const char* what;
        int width;
        std::function<void(Tesmora&)> show;
        std::string row;
        const char* text;
        QString expected;
    };
    const std::string tasks_row = fmt::format("t-{}-1", note.id);
    const Screen screens[] = {
        {"la liste de la note", 1320, [&](Tesmora& v) { v.open_note(note.id); }, "tache-note-1",
         "texte-tache", masked_task},
        {"la liste de la note, étroit", 500,
         [&](Tesmora& v) {
             v.open_note(note.id);
             v.on_show_note_tasks();
         },
         "tache-note-1", "texte-tache", masked_task},
        {"le panneau de l'assistant",
         1320,
         [&](Tesmora& v) {
             v.open_note(note.id);
             v.ai.ai_panel_open = true;
             v.notify();
         },
         "contexte-fait-0",
         nullptr,
         {}},
        {"l'écran des tâches", 1320, [](Tesmora& v) { v.on_show_tasks(); }, tasks_row, "texte-tache",
         masked_task},
        {"l'écran des tâches, étroit", 500, [](Tesmora& v) { v.on_show_tasks(); }, tasks_row, "texte-tache",
         masked_task},
        {"les échéances", 1320,
         [](Tesmora& v) {
             v.on_show_all_notes();
             v.on_due_tab();
         },
         "echeance0", "echeance-texte", masked_task},
        {"les échéances, étroit", 500,
         [](Tesmora& v) {
             v.on_show_all_notes();
             v.on_due_tab();
         },
         "echeance0", "echeance-texte", masked_task},
    };
    for (const Screen& screen : screens) {
        Tesmora& v = open_view(screen.width);
        screen.show(v);
        settle();
        const auto [text, name] = row(screen.row, screen.text ? screen.text : "");
        EXPECT_FALSE(name.isEmpty()) << screen.what;
        if (screen.text) {
            EXPECT_EQ(text.toStdString(), screen.expected.toStdString()) << screen.what;
            EXPECT_TRUE(name.contains(screen.expected)) << screen.what << ": " << name.toStdString();
            // The walk of the accessible tree reaches the row.
            EXPECT_FALSE(texts_holding(spoken_texts(*view_), screen.expected).isEmpty()) << screen.what;
        }
        expect_masked_everywhere(screen.what);
        close_view();
    }

    // In the due tab the point is listed masked, under its own mark.
    Tesmora& v = open_view();
    v.on_show_all_notes();
    v.on_due_tab();
    settle();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return row("echeance1", "echeance-texte").first == masked_point; }, 5000))
        << row("echeance1", "echeance-texte").first.toStdString();
}

// A large store's lists are read away from the UI thread at the first load, the deadline list
// with them: its point rows are masked there too, and stay masked when the window's own connection
// takes over.
TEST_F(MaskedTaskRows, APointReadWithALargeStoresListsShowsMasked)
{
    const records::Note note = add_task_note(true);
    ASSERT_TRUE(other().save_ai_points(note.id, remember::note_fingerprint(note),
                                       {{fmt::format("changer le code {}", PASSWORD), "", "a_faire"}}));
    const std::size_t was = lists::NoteLists::read_in_background_from;
    lists::NoteLists::read_in_background_from = 1;
    Tesmora& v = open_view();
    lists::NoteLists::read_in_background_from = was;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.lists().loading(); }, 10000));
    v.on_show_all_notes();
    v.on_due_tab();
    settle();
    const QString masked_point = QString::fromStdString("changer le code " + MASK);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return row("echeance1", "echeance-texte").first == masked_point; }, 5000))
        << row("echeance1", "echeance-texte").first.toStdString();
    expect_masked_everywhere("lu en arrière-plan");
}

TEST_F(MaskedTaskRows, RowsUnderTheEditorMaskAPasswordAsSoonAsItIsConfirmed)
{
    const records::Note note = add_task_note(false);
    Tesmora& v = open_view();
    v.open_note(note.id);
    settle();
    // Not answered about yet: a password like any other text.
    EXPECT_EQ(row("tache-note-1", "texte-tache").first.toStdString(),
              fmt::format("changer le code {} demain", PASSWORD));
    click("b-mdp-oui");
    EXPECT_EQ(row("tache-note-1", "texte-tache").first.toStdString(), "changer le code " + MASK + " demain");
    expect_masked_everywhere("confirmé");

    // Ticked from the tasks screen while the note is open, the masked task is still the one ticked.
    v.on_show_tasks();
    settle();
    click(fmt::format("t-{}-1", note.id).c_str());
    auto stored = other().get_note(note.id);
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->body,
              fmt::format("courses\n- [x] changer le code {} demain\n- [x] code: {}", PASSWORD, PASSWORD));
}

} // namespace
} // namespace tesmora::ui::app::testing
