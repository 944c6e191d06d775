// Two places where the window showed something other than what was asked for: a long title opened
// scrolled to its end, and "Toutes les notes" in the narrow layout's drawer showing the last note
// again instead of the list.
#include "ui_notes/notes_fixture.h"

#include "ui_notes/language_guard.h"

#include <QFontMetrics>

#include <functional>

namespace tesmora::ui::testing {
using app::Tesmora;

namespace {

class TitleAndDrawer : public NotesTest
{
protected:
    bool shown(const char* id)
    {
        QWidget* w = element(id);
        return w && w->isVisible();
    }
};

TEST_F(TitleAndDrawer, ALongTitleOpensWithItsStartInView)
{
    const std::string title = "Laptop Mortgage Weekend & backup, the long list of everything left to do "
                              "before the move, number 269";
    const store::Note note = add_note(title, "corps");
    for (const auto& [width, height] : {std::pair{1320, 840}, std::pair{600, 800}}) {
        SCOPED_TRACE(width);
        Tesmora& v = open_view(width, height);
        v.open_note(note.id);
        settle();
        auto* input = element<QLineEdit>("titre");
        ASSERT_TRUE(input && input->isVisible());
        // The title is wider than its field: where it is scrolled to matters.
        ASSERT_GT(QFontMetrics(input->font()).horizontalAdvance(input->text()), input->width());
        EXPECT_EQ(input->cursorPosition(), 0);
        // The place of its first character is at the field's left edge, not scrolled out of it.
        const QRect first = input->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        EXPECT_LT(first.left(), input->contentsRect().left() + 12) << first.left();
        close_view();
    }
}

TEST_F(TitleAndDrawer, AllNotesInTheNarrowDrawerShowsTheList)
{
    const store::Note note = add_note("Courses", "pain\nlait");
    // The open note was left for another screen (by a key or a button of its own: the narrow
    // layout's header has no menu over the note).
    struct Case
    {
        const char* name;
        std::function<void(Tesmora&)> leave;
    };
    const Case cases[] = {
        {"the tasks", [](Tesmora& v) { v.on_show_tasks(); }},
        {"the timeline", [](Tesmora& v) { v.on_show_timeline(); }},
        {"the settings", [](Tesmora& v) { v.on_show_settings(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tesmora& v = open_view(600, 800);
        v.open_note(note.id);
        settle();
        ASSERT_TRUE(shown("editeur"));
        ASSERT_FALSE(shown("colonne-notes"));
        c.leave(v);
        v.render();
        settle();
        click("menu");
        ASSERT_TRUE(shown("nav-notes"));
        click("nav-notes");
        v.render();
        settle();
        EXPECT_TRUE(shown("colonne-notes"));
        EXPECT_FALSE(shown("editeur"));
        EXPECT_FALSE(v.shown.drawer_open);
        // The note stays open: choosing it again shows it.
        EXPECT_EQ(v.editing.open_note_id, std::optional<std::string>(note.id));
        close_view();
    }
}

} // namespace
} // namespace tesmora::ui::testing
