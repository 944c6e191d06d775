// Typing into a long note: its analysis (hashtags, task rows, lists) waits for a pause in the
// typing instead of running at every keystroke, and comes once the typing has paused; a short note
// is analysed at every keystroke. A task row clicked meanwhile still ticks the line it stands for.
#include "notes_fixture.h"

#include "ui/body/body_highlighter.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tesmora::ui::testing {
namespace {

class LongNoteTyping : public NotesTest
{
protected:
    // About `bytes` of plain lines, then one task line.
    static std::string body_of(std::size_t bytes)
    {
        std::string body;
        for (int i = 0; body.size() < bytes; ++i)
            body += "ligne de texte ordinaire numéro " + std::to_string(i) + "\n";
        return body + "- [ ] fin";
    }

    bool highlighted(std::size_t start, std::size_t end)
    {
        for (const auto& h : body().highlighter()->highlights()) {
            if (h.start == start && h.end == end) return true;
        }
        return false;
    }
};

TEST_F(LongNoteTyping, TheAnalysisFollowsTheTypingOrItsPause)
{
    struct Case
    {
        const char* name;
        std::size_t bytes;
        bool waits;
    };
    for (const Case& c : {Case{"short", 200, false}, Case{"long", 300'000, true}}) {
        SCOPED_TRACE(c.name);
        const records::Note note = add_note("Longue", body_of(c.bytes));
        app::Tesmora& view = open_view();
        view.open_note(note.id);
        settle();
        const std::size_t task_line = std::count(note.body.begin(), note.body.end(), '\n');
        ASSERT_TRUE(element(("tache-note-" + std::to_string(task_line)).c_str()));

        // A hashtag and a task typed at the very start: analysed at once, or left for the pause
        // (no turn of the event loop has run since the keys).
        body().setFocus();
        body().set_cursor_byte(0);
        type_into(&body(), QStringLiteral("#tapé\n- [ ] nouvelle\n"));
        EXPECT_EQ(view.editor_analysis_pending(), c.waits);
        EXPECT_EQ(highlighted(0, 6), !c.waits);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.editor_analysis_pending(); }, 10'000));
        settle();
        EXPECT_TRUE(highlighted(0, 6));
        ASSERT_TRUE(element("tache-note-1"));
        EXPECT_TRUE(element(("tache-note-" + std::to_string(task_line + 2)).c_str()));
        EXPECT_FALSE(element(("tache-note-" + std::to_string(task_line)).c_str()));

        // A line typed above the task rows, and a row clicked before any render: the row ticks the
        // line its task stands on now.
        body().set_cursor_byte(0);
        type_into(&body(), QStringLiteral("x\n"));
        EXPECT_EQ(view.editor_analysis_pending(), c.waits);
        QWidget* row = element("tache-note-1");
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton);
        settle();
        const std::string text = view.editor_body();
        EXPECT_EQ(text.substr(0, text.find("nouvelle") + 9), "x\n#tapé\n- [x] nouvelle\n");
        EXPECT_FALSE(view.editor_analysis_pending());
        close_view();
    }
}

} // namespace
} // namespace tesmora::ui::testing
