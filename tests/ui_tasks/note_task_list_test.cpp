// The open note's own task list in the editor pane.
#include "ui/view_fixture.h"

#include "ui/editor/body_editor.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace tesmora::ui::app::testing {
namespace {

class NoteTaskListTest : public ViewTest
{
protected:
    Tesmora& open_note_view(const store::Note& note, int width = 1320)
    {
        Tesmora& v = open_view(width);
        v.open_note(note.id);
        settle();
        return v;
    }

    bool shown(const char* id)
    {
        QWidget* widget = element(id);
        return widget && widget->isVisible();
    }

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
    EXPECT_FALSE(shown("tout-cocher-note"));
    EXPECT_LE(element("taches-note")->height(), 180);
}

TEST_F(NoteTaskListTest, TickingARowChangesTheEditorAndSavesWithTheTyping)
{
    store::Note note = add_note("Liste", "- [ ] un\n- [ ] deux\n- [ ] trois");
    Tesmora& v = open_note_view(note);
    editor::as_body(v.body_editor).set_text("- [ ] un\n- [ ] deux\n- [ ] trois\ntapé");
    settle(); // the new render lists from the editor's text
    click("tache-note-1");
    EXPECT_EQ(v.editor_body(), "- [ ] un\n- [x] deux\n- [ ] trois\ntapé");
    auto stored = other().get_note(note.id);
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->body, "- [ ] un\n- [x] deux\n- [ ] trois\ntapé");
    EXPECT_FALSE(v.dirty);
}

TEST_F(NoteTaskListTest, MarkAllDoneInTheEditor)
{
    store::Note note = add_note("Liste", "- [ ] un\n- [ ] deux\n- [ ] trois");
    Tesmora& v = open_note_view(note);
    click("tout-cocher-note");
    EXPECT_EQ(v.editor_body(), "- [x] un\n- [x] deux\n- [x] trois");
    ASSERT_TRUE(v.toast);
    EXPECT_EQ(*v.toast, "Toutes les tâches sont faites");
    EXPECT_FALSE(shown("tout-cocher-note"));
    EXPECT_EQ(heading(), QStringLiteral("Tâches de la note · 3/3"));
}

TEST_F(NoteTaskListTest, NewTaskLineTypedShowsBeforeTheSave)
{
    store::Note note = add_note("Liste", "texte");
    Tesmora& v = open_note_view(note);
    EXPECT_FALSE(shown("taches-note"));
    editor::as_body(v.body_editor).set_text("texte\n- [ ] nouvelle");
    settle();
    EXPECT_TRUE(shown("tache-note-1"));
}

TEST_F(NoteTaskListTest, NarrowLayoutSwitchesBetweenTextAndTasks)
{
    store::Note note = add_note("Liste", "- [ ] un\n- [x] deux");
    Tesmora& v = open_note_view(note, 500);
    ASSERT_TRUE(v.narrow);
    EXPECT_TRUE(shown("bascule-note"));
    EXPECT_TRUE(shown("bascule-taches"));
    EXPECT_FALSE(shown("taches-note"));
    EXPECT_TRUE(v.body_editor->isVisible());
    click("bascule-taches");
    EXPECT_TRUE(shown("taches-note"));
    EXPECT_FALSE(v.body_editor->isVisible());
    click("bascule-note");
    EXPECT_FALSE(shown("taches-note"));
    EXPECT_TRUE(v.body_editor->isVisible());
    EXPECT_EQ(v.editor_body(), "- [ ] un\n- [x] deux");
}

TEST_F(NoteTaskListTest, NarrowLayoutWithoutTasksShowsNoSwitch)
{
    store::Note note = add_note("Liste", "texte");
    Tesmora& v = open_note_view(note, 500);
    v.note_tasks_shown = true;
    v.render();
    EXPECT_FALSE(shown("bascule-taches"));
    EXPECT_FALSE(shown("taches-note"));
    EXPECT_TRUE(v.body_editor->isVisible());
}

} // namespace
} // namespace tesmora::ui::app::testing
