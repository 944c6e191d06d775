// A suggestion that rewrites the open note's body is one step of the body editor's undo history:
// Ctrl+Z brings the text back as it was before, Ctrl+Shift+Z and Ctrl+Y do the rewrite again, and
// the lines around the change (a photo's placeholder lines among them) are left as they were.
#include "inline_fixture.h"

#include <functional>

using namespace tesmora;
using namespace tesmora::ui;

namespace {

class RewriteUndo : public tesmora::ui::testing::InlineTest
{
public:
    // The cases below drive the window through these.
    using InlineTest::shows;
    using ViewTest::click;

protected:
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(&body(), key, modifiers);
        settle();
    }
    std::string editor_text() { return body().text(); }
};

struct RewriteCase
{
    const char* name;
    const char* body; // "{image}" stands for a photo line of the note
    std::function<void(RewriteUndo&, app::Tesmora&, const std::string& note_id)> rewrite;
};

TEST_F(RewriteUndo, EachRewriteIsOneStepThatUndoesAndRedoes)
{
    const std::vector<RewriteCase> cases{
        {"a list turned into tasks", "Courses\n- pain\n- lait\nfin",
         [](RewriteUndo& t, app::Tesmora&, const std::string&) {
             ASSERT_TRUE(t.shows("b-puces-oui"));
             t.click("b-puces-oui");
         }},
        {"a list under a photo", "{image}\nCourses\n- pain\n- lait",
         [](RewriteUndo& t, app::Tesmora&, const std::string&) {
             ASSERT_TRUE(t.shows("b-puces-oui"));
             t.click("b-puces-oui");
         }},
        {"a task ticked", "À faire\n- [ ] pain\n- [ ] lait",
         [](RewriteUndo&, app::Tesmora& v, const std::string&) { v.on_toggle_note_task(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        records::Note note = add_note("Note", "", "Maison");
        std::string text = c.body;
        if (const auto at = text.find("{image}"); at != std::string::npos)
            text.replace(at, 7, image_line(add_photo(note.id, 800, 400)));
        note.body = text;
        ASSERT_TRUE(other().save_note(note));
        app::Tesmora& v = open_view();
        v.open_note(note.id);
        settle();
        // An edit typed just before the rewrite stays a step of its own.
        body().moveCursor(QTextCursor::End);
        type_in_body(QStringLiteral(" !"));
        const std::string before = editor_text();

        c.rewrite(*this, v, note.id);
        const std::string after = editor_text();
        ASSERT_NE(after, before);

        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(editor_text(), before);
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(editor_text(), after);
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(editor_text(), before);
        press(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(editor_text(), after);
        // The undone and redone text is the note's: it is saved like typing.
        wait_autosave();
        EXPECT_EQ(sql_row(note.id)->body, v.editor_body());
        close_view();
    }
}

} // namespace
