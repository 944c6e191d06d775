// The window and an assistant on one store: the root view in this process, the shipped `tesmora mcp`
// as a child writing the note the user has open. The user's typing lands in that note, in one
// piece, where the user typed it, whatever the assistant does to the note meanwhile; the store is
// sound afterwards.
#include "processes.h"

#include "support/test_seed.h"
#include "ui/body/image_lines.h"
#include "ui/jobs/paste_picture_task.h"
#include "ui_notes/notes_fixture.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTextBlock>
#include <QThreadPool>

#include <fmt/format.h>

#include <functional>
#include <random>

namespace tesmora::testing {
namespace {

class WindowAndAssistant : public ui::testing::NotesTest
{
protected:
    void TearDown() override
    {
        ui::jobs::hold_pastes(false);
        QThreadPool::globalInstance()->waitForDone();
        NotesTest::TearDown();
    }

    fs::path data() const { return fs::path(dir_.path().toStdString()); }

    // The user types at the cursor, key by key, with nothing else running in between: what the
    // assistant has just written is not yet known to the window.
    void type_now(const QString& text)
    {
        body().setFocus();
        type_into(&body(), text);
    }

    // The window has written what it holds and shows the note as stored.
    bool settled_with_store(const std::string& id)
    {
        return QTest::qWaitFor(
            [&] {
                const auto row = sql_row(id);
                return row && !view_->editing.dirty && !view_->note_write_under_way() &&
                       view_->editor_body() == row->body;
            },
            20000);
    }

    // A red picture on the clipboard, pasted at the cursor; its storing waits until released.
    std::string paste_held()
    {
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        auto* mime = new QMimeData;
        mime->setData(QStringLiteral("image/png"), png);
        QGuiApplication::clipboard()->setMimeData(mime);
        ui::jobs::hold_pastes(true);
        body().paste();
        return view_->shown.pasted_image_id.value_or("");
    }

    void expect_sound_store()
    {
        ReadStore read = read_store_in_fresh_process(data());
        ASSERT_TRUE(read.read) << read.output;
        EXPECT_EQ(read.integrity, "ok");
    }
};

TEST_F(WindowAndAssistant, TypingAfterTheAssistantTrashedTheNoteTakesItBackWithTheTyping)
{
    const records::Note note = add_note("Courses", "pain");
    ui::app::Tesmora& view = open_view();
    view.open_note(note.id);
    settle();
    McpSession assistant(data());
    std::string expected = "pain";
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        body().moveCursor(QTextCursor::End);
        const std::string before = fmt::format(" avant{}", round), after = fmt::format(" après{}", round);
        type_in_body(QString::fromStdString(before));
        wait_autosave();
        ASSERT_TRUE(assistant.call("supprimer_note", Json{{"id", note.id}})) << assistant.last_error();
        type_now(QString::fromStdString(after));
        expected += before + after;
        ASSERT_TRUE(settled_with_store(note.id));

        const auto row = sql_row(note.id);
        EXPECT_EQ(row->deleted, 0);
        EXPECT_EQ(row->body, expected);
        EXPECT_EQ(view.editing.open_note_id, note.id);
        ASSERT_TRUE(view.message.toast);
        EXPECT_NE(view.message.toast->find("remise hors de la corbeille"), std::string::npos)
            << *view.message.toast;
        EXPECT_TRUE(view.lists().listed(note.id));
    }
    // No other note took any of the typing.
    EXPECT_EQ(other().live_notes()->size(), 1u);
    EXPECT_EQ(assistant.finish(), 0);
    expect_sound_store();
}

TEST_F(WindowAndAssistant, TheTypingStaysInOnePieceWhereItWasTypedWhileTheAssistantAppends)
{
    const records::Note note = add_note("Journal", "ligne 1\nligne 2\nligne 3");
    ui::app::Tesmora& view = open_view();
    view.open_note(note.id);
    settle();
    QTextCursor at(body().document()->findBlockByNumber(1));
    at.movePosition(QTextCursor::EndOfBlock);
    body().setTextCursor(at);
    McpSession assistant(data());
    // The user's pauses, in turn shorter than the autosave's (the assistant's write meets typing
    // not yet written, and the save merges them) and longer (the typing is written, and the
    // window shows the note as the assistant wrote it before the next word).
    std::mt19937 random(test_seed());
    std::string line = "ligne 2", added;
    for (int round = 1; round <= 8; ++round) {
        SCOPED_TRACE(round);
        const std::string word = fmt::format(" mot{}", round);
        type_now(QString::fromStdString(word));
        line += word;
        const bool long_pause = round % 2 == 0;
        QTest::qWait(int(long_pause ? 700 + random() % 300 : random() % 300));
        const std::string addition = fmt::format("ajout {}", round);
        ASSERT_TRUE(assistant.call("modifier_note", Json{{"id", note.id}, {"ajouter", addition}}))
            << assistant.last_error();
        added += "\n" + addition;
        QTest::qWait(int(long_pause ? 1200 + random() % 300 : random() % 300));
    }
    ASSERT_TRUE(settled_with_store(note.id));
    EXPECT_EQ(sql_row(note.id)->body, "ligne 1\n" + line + "\nligne 3" + added);
    // The cursor is still at the end of the words typed.
    EXPECT_EQ(body().textCursor().block().text().toStdString(), line);
    EXPECT_TRUE(body().textCursor().atBlockEnd());
    EXPECT_EQ(assistant.finish(), 0);
    expect_sound_store();
}

TEST_F(WindowAndAssistant, APictureAndTheTypingAfterItStayOnTheirLinesWhenTheAssistantWrites)
{
    struct Case
    {
        const char* what;
        const char* body;
        // The paste is written before the assistant writes (else the window's save merges both).
        bool pasted_saved;
        std::function<Json(const std::string& id)> assistant;
        const char* expected; // {0}: the picture's id
    };
    const auto append = [](const std::string& id) { return Json{{"id", id}, {"ajouter", "ajout"}}; };
    const Case cases[] = {
        {"an addition after the paste was saved", "début", true, append,
         "début\n![capture](tesmora:{0})\najout\nmot"},
        {"a body without its last line break after the paste was saved", "début", true,
         [this](const std::string& id) {
             std::string saved = sql_row(id)->body;
             saved.pop_back();
             return Json{{"id", id}, {"corps", saved}};
         },
         "début\n![capture](tesmora:{0})\nmot"},
        {"an addition while the paste is not yet saved", "début\n", false, append,
         "début\n\n![capture](tesmora:{0})\najout\nmot"},
        {"a body without its last line break while the paste is not yet saved", "début\n", false,
         [](const std::string& id) {
             return Json{{"id", id}, {"corps", "début"}};
         },
         "début\n\n![capture](tesmora:{0})\nmot"},
    };
    McpSession assistant(data());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const records::Note note = add_note("Chantier", c.body);
        ui::app::Tesmora& view = view_ ? *view_ : open_view();
        view.open_note(note.id);
        settle();
        body().moveCursor(QTextCursor::End);
        const std::string id = paste_held();
        ASSERT_FALSE(id.empty());
        if (c.pasted_saved) {
            wait_autosave();
            ASSERT_FALSE(view.editing.dirty);
        }
        // The picture is still being stored while the assistant writes and the window follows.
        ASSERT_TRUE(assistant.call("modifier_note", c.assistant(note.id))) << assistant.last_error();
        ASSERT_TRUE(settled_with_store(note.id));
        type_now(QStringLiteral("mot"));
        ui::jobs::hold_pastes(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.pictures.pastes_in_flight.empty(); }, 20000));
        ASSERT_TRUE(settled_with_store(note.id));
        EXPECT_EQ(sql_row(note.id)->body, fmt::format(fmt::runtime(c.expected), id));
        auto image = other().get_image(id);
        ASSERT_TRUE(image && *image);
        EXPECT_FALSE((*image)->deleted);
    }
    EXPECT_EQ(assistant.finish(), 0);
    expect_sound_store();
}

TEST_F(WindowAndAssistant, APicturePastedIntoANoteTheAssistantTrashesStaysWithItsLine)
{
    const records::Note note = add_note("Chantier", "avant");
    ui::app::Tesmora& view = open_view();
    view.open_note(note.id);
    settle();
    body().moveCursor(QTextCursor::End);
    McpSession assistant(data());
    const std::string id = paste_held();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(assistant.call("supprimer_note", Json{{"id", note.id}})) << assistant.last_error();
    ui::jobs::hold_pastes(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.pictures.pastes_in_flight.empty(); }, 20000));
    ASSERT_TRUE(settled_with_store(note.id));

    // The note is out of the trash, with the picture's line; the picture is its live photo.
    const auto row = sql_row(note.id);
    EXPECT_EQ(row->deleted, 0);
    EXPECT_EQ(row->body, fmt::format("avant\n![capture](tesmora:{})\n", id));
    auto image = other().get_image(id);
    ASSERT_TRUE(image && *image);
    EXPECT_EQ((*image)->note_id, note.id);
    EXPECT_FALSE((*image)->deleted);
    EXPECT_EQ(assistant.finish(), 0);
    expect_sound_store();
}

} // namespace
} // namespace tesmora::testing
