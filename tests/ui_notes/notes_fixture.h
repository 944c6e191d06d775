#pragma once
// The root view over a temporary store, with what the notes tests need on top: reading a note's
// row back with SQL on a second connection, clicking a row of the notes list, typing into the
// editor, and making the store refuse writes.

#include "../support/raw_connection.h"
#include "ui/view_fixture.h"

#include "ui/body/body_editor.h"
#include "ui/notes/note_list_column.h"
#include "ui/notes/note_list_model.h"
#include "ui/notes/note_list_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <sqlite3.h>

namespace tesmora::ui::testing {

struct NoteRow
{
    std::string title;
    std::string body;
    int64_t modified = 0;
    int deleted = 0;
    bool pinned = false;
};

class NotesTest : public app::testing::ViewTest
{
protected:
    // A window of that size, active, so that the keyboard reaches it.
    app::Tesmora& open_active(int width = 1320, int height = 840)
    {
        app::Tesmora& view = open_view(width, height);
        QApplication::setActiveWindow(&view);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        return view;
    }

    // The element id of the focused widget.
    static QString focus_id()
    {
        QWidget* focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QStringLiteral("(none)");
    }

    // The note's row as a SQL query on another connection reads it.
    std::optional<NoteRow> sql_row(const std::string& id)
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(tesmora::testing::raw_connection(other()),
                           "SELECT title, body, modified, deleted, pinned FROM notes WHERE id=?1", -1, &stmt,
                           nullptr);
        sqlite3_bind_text(stmt, 1, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        std::optional<NoteRow> row;
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            auto text = [&](int column) {
                const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
                return std::string(bytes ? bytes : "",
                                   static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
            };
            row = NoteRow{text(0), text(1), sqlite3_column_int64(stmt, 2), sqlite3_column_int(stmt, 3),
                          sqlite3_column_int(stmt, 4) != 0};
        }
        sqlite3_finalize(stmt);
        return row;
    }

    void exec(const std::string& sql)
    {
        char* error = nullptr;
        ASSERT_EQ(
            sqlite3_exec(tesmora::testing::raw_connection(other()), sql.c_str(), nullptr, nullptr, &error),
            SQLITE_OK)
            << (error ? error : "");
    }

    // From now on every update of a note row fails, as on a full disk.
    void refuse_note_updates()
    {
        exec("CREATE TRIGGER refuse_saves BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'disque plein'); "
             "END");
    }
    void accept_note_updates() { exec("DROP TRIGGER refuse_saves"); }

    body::BodyEditor& body() { return *body::as_body_editor(view_->inputs.body_editor); }

    notes::NoteListColumn& column()
    {
        return *static_cast<notes::NoteListColumn*>(view_->screen(app::Panel::NoteList));
    }

    QModelIndex row_index(const char* element_id)
    {
        notes::NoteListModel* model = column().model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(notes::NoteListModel::ElementIdRole).toString() == QString::fromUtf8(element_id))
                return index;
        }
        return {};
    }

    void click_row(const char* element_id)
    {
        const QModelIndex index = row_index(element_id);
        ASSERT_TRUE(index.isValid()) << element_id;
        notes::NoteListView* list = column().list();
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        settle();
    }

    // Types each character as a key press carrying its text (QTest::keyClicks knows ASCII only).
    static void type_into(QWidget* widget, const QString& text)
    {
        for (const QChar c : text) {
            if (c == QLatin1Char('\n'))
                QTest::keyClick(widget, Qt::Key_Return);
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    void type_in_body(const QString& text)
    {
        body().setFocus();
        type_into(&body(), text);
        settle();
    }

    // Waits past the 500 ms pause that saves the open note, and for the write it started.
    void wait_autosave()
    {
        QTest::qWait(900);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !view_ || !view_->note_write_under_way(); }, 10000));
    }

    std::vector<std::string> visible_ids() { return column().shown_ids(); }
};

} // namespace tesmora::ui::testing
