// Closing the window while the open note's typing cannot be written (the store refuses every write
// of a note, as on a full disk): the window asks, in the interface language, and stays open with
// the text unless the user chooses to lose it; a write that goes through on a retry closes it.
#include "notes_fixture.h"

#include <QAbstractButton>
#include <QMessageBox>

using namespace tesmora;
using namespace tesmora::ui;
using tesmora::ui::testing::NotesTest;

namespace {

class Closing : public NotesTest
{
protected:
    // The question on screen (an answered one may still wait for its deletion).
    QMessageBox* question()
    {
        QMessageBox* shown = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QMessageBox* box :
                     view_->findChildren<QMessageBox*>(QStringLiteral("fermeture-non-enregistree")))
                    if (box->isVisible()) shown = box;
                return shown != nullptr;
            },
            5000);
        return shown;
    }

    // Clicks one answer of the question and lets what it starts run.
    void answer(QMessageBox& box, const char* id)
    {
        auto* button = box.findChild<QAbstractButton*>(QString::fromUtf8(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    // A note open with " tapé" typed at its end, whose autosave failed.
    records::Note open_with_unsaved_typing()
    {
        const records::Note note = add_note("Journal", "avant");
        app::Tesmora& view = open_view();
        view.open_note(note.id);
        settle();
        refuse_note_updates();
        body().moveCursor(QTextCursor::End);
        type_in_body(QStringLiteral(" tapé"));
        wait_autosave();
        EXPECT_TRUE(view.editing.dirty);
        return note;
    }
};

TEST_F(Closing, UnsavedTypingKeepsTheWindowOpenUntilTheUserChoosesToLoseIt)
{
    const records::Note note = open_with_unsaved_typing();
    app::Tesmora& view = *view_;

    // Closing asks why and what to do; the window stays, with the text.
    EXPECT_FALSE(view.close());
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral("n'a pas pu être enregistrée : disque plein")))
        << box->text().toStdString();
    EXPECT_TRUE(box->text().contains(QStringLiteral("sera perdu"))) << box->text().toStdString();
    answer(*box, "fermeture-rester");
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(body().text(), "avant tapé");
    EXPECT_TRUE(view.editing.dirty);

    // A retry that still cannot write asks again.
    EXPECT_FALSE(view.close());
    box = question();
    ASSERT_NE(box, nullptr);
    answer(*box, "fermeture-reessayer");
    box = question();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(view.isVisible());

    // Only the user's own choice lets the text go.
    answer(*box, "fermeture-perdre");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isVisible(); }, 5000));
    EXPECT_EQ(sql_row(note.id)->body, "avant");
}

TEST_F(Closing, ARetryThatWritesTheTextClosesTheWindow)
{
    const records::Note note = open_with_unsaved_typing();
    app::Tesmora& view = *view_;
    EXPECT_FALSE(view.close());
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);

    // The disk has room again: the retry writes the text and the window closes.
    accept_note_updates();
    answer(*box, "fermeture-reessayer");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isVisible(); }, 5000));
    EXPECT_EQ(sql_row(note.id)->body, "avant tapé");
}

TEST_F(Closing, ASaveThatGoesThroughAtTheCloseAsksNothing)
{
    const records::Note note = open_with_unsaved_typing();
    app::Tesmora& view = *view_;
    accept_note_updates();
    EXPECT_TRUE(view.close());
    EXPECT_FALSE(view.findChild<QMessageBox*>(QStringLiteral("fermeture-non-enregistree")));
    EXPECT_EQ(sql_row(note.id)->body, "avant tapé");
}

TEST_F(Closing, TheQuestionIsAskedInTheInterfaceLanguage)
{
    ASSERT_TRUE(other().meta_set("lang", "en"));
    open_with_unsaved_typing();
    app::Tesmora& view = *view_;
    EXPECT_FALSE(view.close());
    QMessageBox* box = question();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral("could not be saved: disque plein")))
        << box->text().toStdString();
    const auto label = [&](const char* id) {
        return box->findChild<QAbstractButton*>(QString::fromUtf8(id))->text();
    };
    EXPECT_EQ(label("fermeture-rester"), QStringLiteral("Keep Tesmora open"));
    EXPECT_EQ(label("fermeture-reessayer"), QStringLiteral("Try again"));
    EXPECT_EQ(label("fermeture-perdre"), QStringLiteral("Close without saving"));
    // Escape, or Enter, keeps the text.
    QTest::keyClick(box, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(view.isVisible());
    EXPECT_TRUE(view.editing.dirty);
}

} // namespace
