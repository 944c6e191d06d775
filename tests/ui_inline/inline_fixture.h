#pragma once
// The root view over a temporary store with what the banner and inline-block tests need: photos
// stored with pictures of a given size, the layer over the body editor, and a wait for an element
// to show.

#include "image/picture.h"
#include "ui_notes/notes_fixture.h"

#include "ui/inline/inline_layer.h"
#include "ui/kit/box.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>

#include <fmt/format.h>

namespace tesmora::ui::testing {

// What a test waits at most for something to show on a loaded machine.
inline constexpr int GENEROUS_MS = 15000;

class InlineTest : public NotesTest
{
protected:
    store::ImageInfo add_photo(const std::string& note_id, int width, int height)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        auto image = other().add_image(note_id, std::string_view(bytes.constData(), bytes.size()),
                                       image::picture_as_png);
        EXPECT_TRUE(image) << (image ? "" : image.error().message());
        return image ? *image : store::ImageInfo{};
    }

    static std::string image_line(const store::ImageInfo& image)
    {
        return fmt::format("![capture](tesmora:{})", image.id);
    }

    inline_blocks::InlineLayer& layer()
    {
        return *view_->findChild<inline_blocks::InlineLayer*>("blocs-editeur");
    }

    // Waits until the element is shown; false when it never is.
    bool shows(const std::string& id, int ms = GENEROUS_MS)
    {
        return QTest::qWaitFor(
            [&] {
                view_->render();
                QCoreApplication::processEvents();
                QWidget* found = view_->findChild<QWidget*>(QString::fromStdString(id));
                return found && found->isVisible();
            },
            ms);
    }
    bool shown_now(const std::string& id)
    {
        QWidget* found = view_->findChild<QWidget*>(QString::fromStdString(id));
        return found && found->isVisible();
    }
    QWidget* widget(const std::string& id) { return view_->findChild<QWidget*>(QString::fromStdString(id)); }

    // Every label text under an element, in widget order.
    QStringList texts(const std::string& id)
    {
        QStringList out;
        if (QWidget* root = widget(id)) {
            for (QLabel* label : root->findChildren<QLabel*>())
                out << label->text();
        }
        return out;
    }

    void click_id(const std::string& id) { click(id.c_str()); }

    std::string toast_text() { return view_->message.toast.value_or(""); }
};

} // namespace tesmora::ui::testing
