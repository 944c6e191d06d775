#pragma once
// The root view over its own store with photos in it: pictures written as pasted, the viewer and
// the drawing view found by element id, the stored record read back on a second connection, and
// image writes refused on demand, as on a full disk.

#include "../support/raw_connection.h"
#include "image/picture.h"
#include "remember/fake_messages_api.h"
#include "ui/photos/photo_viewer.h"
#include "ui/scribble/scribble.h"
#include "ui/view_fixture.h"
#include "ui_timeline/pictures.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace tesmora::ui::app::testing {

// What a test waits at most for work done away from the UI thread: a loaded machine is slow.
inline constexpr int GENEROUS_MS = 20000;

class PhotosTest : public ViewTest
{
protected:
    records::ImageInfo add_photo(const records::Note& note, int width = 400, int height = 300,
                                 std::vector<std::string> words = {}, QColor color = QColor(0x2F, 0x6B, 0xFF))
    {
        auto added =
            other().add_image(note.id, ui::testing::png_bytes(width, height, color), image::picture_as_png);
        EXPECT_TRUE(added) << (added ? "" : added.error().message());
        records::ImageInfo info = added ? *added : records::ImageInfo{};
        if (!words.empty()) {
            info.words = std::move(words);
            EXPECT_TRUE(other().put_image(info));
        }
        return info;
    }

    records::ImageInfo stored(const std::string& id)
    {
        auto info = other().get_image(id);
        EXPECT_TRUE(info && *info);
        return info && *info ? **info : records::ImageInfo{};
    }

    int64_t stored_rev(const std::string& id)
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(tesmora::testing::raw_connection(other()), "SELECT rev FROM images WHERE id=?1",
                           -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, id.c_str(), int(id.size()), SQLITE_TRANSIENT);
        const int64_t rev = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return rev;
    }

    void exec(const std::string& sql)
    {
        char* error = nullptr;
        ASSERT_EQ(
            sqlite3_exec(tesmora::testing::raw_connection(other()), sql.c_str(), nullptr, nullptr, &error),
            SQLITE_OK)
            << (error ? error : "");
    }
    // Every write of an image record fails while refused, with the message "disque plein".
    void refuse_image_writes()
    {
        exec(
            "CREATE TRIGGER refuse_images BEFORE UPDATE ON images BEGIN SELECT RAISE(ABORT, 'disque plein'); "
            "END");
    }
    void accept_image_writes() { exec("DROP TRIGGER refuse_images"); }

    // The view with the photo grid shown, then the viewer opened on `image` through its grid cell.
    Tesmora& open_viewer_from_grid(int width = 1320, int height = 840)
    {
        Tesmora& v = open_view(width, height);
        v.on_show_photos();
        settle();
        click("vignette-0");
        EXPECT_TRUE(viewer_shown());
        return v;
    }

    bool viewer_shown()
    {
        return QTest::qWaitFor(
            [&] {
                QWidget* overlay = element("visionneuse");
                return overlay && overlay->isVisible();
            },
            5000);
    }

    photos::PhotoViewer& viewer()
    {
        return *static_cast<photos::PhotoViewer*>(view_->screen(Panel::PhotoViewer));
    }

    QLineEdit& word_input() { return *view_->inputs.photo_word_input; }

    // Types into the viewer's input and presses Enter (with the modifiers, if any).
    void enter_words(const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        word_input().setText(text);
        QTest::keyClick(&word_input(), Qt::Key_Return, modifiers);
        settle();
    }

    // The texts of the word chips, in order.
    std::vector<std::string> chips()
    {
        std::vector<std::string> out;
        QWidget* row = element("photo-mots");
        if (!row || !row->isVisible()) return out;
        for (QLabel* label : row->findChildren<QLabel*>()) {
            if (label->isVisible()) out.push_back(label->text().toStdString());
        }
        return out;
    }

    std::string toast() { return view_->message.toast.value_or(""); }

    scribble::Scribble* drawing()
    {
        QWidget* found = element("dessin");
        return found && found->isVisible() ? static_cast<scribble::Scribble*>(found) : nullptr;
    }

    bool drawing_shown()
    {
        return QTest::qWaitFor([&] { return drawing() != nullptr; }, 5000);
    }

    // A stroke drawn with the left button held, through the drawing area's own mouse events;
    // points in the area's coordinates.
    void draw(const std::vector<QPoint>& points)
    {
        QWidget* area = element("zone-dessin");
        ASSERT_NE(area, nullptr);
        ASSERT_FALSE(points.empty());
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(at), area->mapToGlobal(QPointF(at)), button, held,
                              Qt::NoModifier);
            QApplication::sendEvent(area, &event);
        };
        send(QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton);
        for (std::size_t i = 1; i < points.size(); ++i)
            send(QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton);
        settle();
    }

    // The colour of the displayed file's pixel, read from disk.
    QColor shown_pixel(const std::string& id, int x, int y)
    {
        QImage picture(QString::fromStdString(other().image_path(id)->string()));
        return picture.isNull() ? QColor() : picture.pixelColor(x, y);
    }

    remember_test::FakeMessagesApi api;
};

} // namespace tesmora::ui::app::testing
