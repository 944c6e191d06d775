// The open note's save against another connection's write of the same note: an assistant's edit
// through `tesmora mcp`, a sync pull of a newer copy, a plain write of another store. The save
// merges the editor's edits and the stored changes line by line; where both changed the same
// lines, the note takes the editor's text and a conflict copy the stored one, and a toast says so.
#include "../mcp/mcp_child.h"
#include "view_fixture.h"

#include <QPlainTextEdit>
#include <QTextBlock>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace tesmora;
using namespace tesmora::ui::app;
using namespace tesmora::ui::app::testing;

namespace {

class AutosaveMerge : public ViewTest
{
protected:
    std::string stored_body(const std::string& id)
    {
        auto loaded = other().get_note(id);
        return loaded && *loaded ? (*loaded)->body : std::string("?");
    }

    std::vector<records::Note> titled(const std::string& title)
    {
        std::vector<records::Note> found;
        if (auto live = other().live_notes()) {
            for (auto& note : *live) {
                if (note.title == title) found.push_back(std::move(note));
            }
        }
        return found;
    }

    // Types `text` at the end of line `line` of the body, as the user does.
    void type_at_end_of_line(int line, const QString& text)
    {
        QTextCursor cursor(view_->inputs.body_editor->document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::EndOfBlock);
        view_->inputs.body_editor->setTextCursor(cursor);
        view_->inputs.body_editor->insertPlainText(text);
    }

    int cursor_line() const { return view_->inputs.body_editor->textCursor().blockNumber(); }

    // The autosave has written the typing and the window has taken the outcome in.
    bool saved()
    {
        return QTest::qWaitFor([&] { return !view_->editing.dirty; }, 10000);
    }
};

TEST_F(AutosaveMerge, ChangesOfOtherLinesMeetTheTypingInTheNoteAndOnScreen)
{
    enum class Writer { PlainWrite, SyncPull };
    struct Case
    {
        const char* what;
        Writer writer;
        std::string stored_after;
        std::string merged;
        int cursor_line; // where the typing's line now stands
    };
    // The editor opened "ligne 1\nligne 2" and typed " tapée" at the end of its first line.
    const Case cases[] = {
        {"a line appended", Writer::PlainWrite, "ligne 1\nligne 2\najout", "ligne 1 tapée\nligne 2\najout",
         0},
        {"lines put above", Writer::PlainWrite, "en tête\nsous-titre\nligne 1\nligne 2",
         "en tête\nsous-titre\nligne 1 tapée\nligne 2", 2},
        {"another line changed", Writer::PlainWrite, "ligne 1\nligne deux", "ligne 1 tapée\nligne deux", 0},
        {"a newer copy pulled by sync", Writer::SyncPull, "ligne 1\nligne 2\nde l'autre appareil",
         "ligne 1 tapée\nligne 2\nde l'autre appareil", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const records::Note note = add_note("Titre", "ligne 1\nligne 2");
        Tesmora& view = view_ ? *view_ : open_view();
        view.open_note(note.id);
        type_at_end_of_line(0, QStringLiteral(" tapée"));
        ASSERT_TRUE(view.editing.dirty);

        // Before the autosave's pause is over, another connection writes the note.
        if (c.writer == Writer::PlainWrite) {
            auto loaded = other().get_note(note.id);
            ASSERT_TRUE(loaded && *loaded);
            records::Note changed = **loaded;
            changed.body = c.stored_after;
            ASSERT_TRUE(other().save_note(changed));
        } else {
            records::Note pulled = note;
            pulled.body = c.stored_after;
            pulled.modified = note.modified + 60'000;
            auto merged = other().merge_note(pulled);
            ASSERT_TRUE(merged && *merged);
        }

        ASSERT_TRUE(saved());
        EXPECT_EQ(stored_body(note.id), c.merged);
        EXPECT_EQ(view.inputs.body_editor->toPlainText().toStdString(), c.merged);
        EXPECT_EQ(cursor_line(), c.cursor_line);
        EXPECT_TRUE(titled("Titre (conflit)").empty());
        // Typing goes on from the merged text, and is saved over it as usual.
        type_at_end_of_line(c.cursor_line, QStringLiteral("!"));
        ASSERT_TRUE(saved());
        EXPECT_NE(stored_body(note.id).find("tapée!"), std::string::npos) << stored_body(note.id);
        EXPECT_NE(stored_body(note.id).find(c.stored_after.substr(c.stored_after.rfind('\n') + 1)),
                  std::string::npos);
    }
}

TEST_F(AutosaveMerge, TheSameLinesChangedOnBothSidesGiveAConflictCopyAndAToast)
{
    const records::Note note = add_note("Courses", "pain\nlait\nœufs");
    Tesmora& view = open_view();
    view.open_note(note.id);
    type_at_end_of_line(1, QStringLiteral(" entier"));

    records::Note changed = note;
    changed.body = "pain\nlait écrémé\nœufs\nbeurre";
    ASSERT_TRUE(other().save_note(changed));

    ASSERT_TRUE(saved());
    // The note keeps the typing, with what the other side changed elsewhere.
    EXPECT_EQ(stored_body(note.id), "pain\nlait entier\nœufs\nbeurre");
    EXPECT_EQ(view.inputs.body_editor->toPlainText().toStdString(), "pain\nlait entier\nœufs\nbeurre");
    // The other side's text as it was stored is a note of its own, named after this one.
    const auto copies = titled("Courses (conflit)");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].body, "pain\nlait écrémé\nœufs\nbeurre");
    ASSERT_TRUE(view.message.toast);
    EXPECT_NE(view.message.toast->find("Courses (conflit)"), std::string::npos) << *view.message.toast;
    // The lists show it too.
    EXPECT_TRUE(std::any_of(view.lists().notes().begin(), view.lists().notes().end(),
                            [&](const records::ListedNote& n) { return n.id == copies[0].id; }));
}

TEST_F(AutosaveMerge, AConflictCopyIsNamedInTheInterfaceLanguage)
{
    ASSERT_TRUE(other().meta_set("lang", "en"));
    const records::Note note = add_note("", "first line\nsecond");
    Tesmora& view = open_view();
    view.open_note(note.id);
    type_at_end_of_line(1, QStringLiteral(" mine"));
    records::Note changed = note;
    changed.body = "first line\nsecond theirs";
    ASSERT_TRUE(other().save_note(changed));
    // A save that must land before the window goes on merges the same way.
    ASSERT_TRUE(view.save_open_note());
    EXPECT_EQ(stored_body(note.id), "first line\nsecond mine");
    const auto copies = titled("first line (conflict)");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].body, "first line\nsecond theirs");
    ASSERT_TRUE(view.message.toast);
    EXPECT_NE(view.message.toast->find("changed elsewhere"), std::string::npos) << *view.message.toast;
}

// The assistant appends through the shipped `tesmora mcp` ("ajouter") while the user types; each
// append was acknowledged before the autosave ran, and each must stay.
TEST_F(AutosaveMerge, AnAssistantsAcknowledgedAppendsSurviveTheTyping)
{
    const records::Note note = add_note("Journal", "début");
    Tesmora& view = open_view();
    view.open_note(note.id);
    tesmora::testing::McpChild mcp(TESMORA_BINARY, dir_.path().toStdString());
    ASSERT_TRUE(mcp.send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})"
                         "\n"));
    ASSERT_TRUE(mcp.read_line());
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        type_at_end_of_line(0, QString::fromStdString(" mot" + std::to_string(round)));
        const nlohmann::json call = {
            {"jsonrpc", "2.0"},
            {"id", round},
            {"method", "tools/call"},
            {"params",
             {{"name", "modifier_note"},
              {"arguments", {{"id", note.id}, {"ajouter", "ajout " + std::to_string(round)}}}}}};
        ASSERT_TRUE(mcp.send(call.dump() + "\n"));
        auto reply = mcp.read_line();
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->find("isError\":true"), std::string::npos) << *reply;
        ASSERT_TRUE(saved());
    }
    std::string expected = "début mot1 mot2 mot3 mot4";
    for (int round = 1; round <= 4; ++round)
        expected += "\najout " + std::to_string(round);
    EXPECT_EQ(stored_body(note.id), expected);
    EXPECT_EQ(view.inputs.body_editor->toPlainText().toStdString(), expected);
    mcp.close_input();
    (void)mcp.wait(std::chrono::seconds(30));
}

} // namespace
