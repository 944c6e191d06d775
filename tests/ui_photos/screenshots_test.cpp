// Screenshots of the photo viewer and the drawing view in the wide and the narrow layout, in both
// languages, for a person to compare with the intended look. No part of the suite:
// scripts/test-screenshots.sh runs it, with TESMORA_SCREENSHOTS naming the folder to write to.
#include "image/flatten.h"
#include "image/picture.h"
#include "photos_fixture.h"

#include <QDir>
#include <QPainter>

namespace tesmora::ui::app::testing {
namespace {

// A picture with something to see: a sky, a sea and a sun.
std::string landscape(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, width, height * 2 / 3, QColor(0x7F, 0xB8, 0xE6));
    painter.fillRect(0, height * 2 / 3, width, height / 3, QColor(0x1F, 0x5E, 0x8C));
    painter.setBrush(QColor(0xFF, 0xD6, 0x0A));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(width * 0.72, height * 0.3), height * 0.12, height * 0.12);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

class Screenshots : public PhotosTest
{
protected:
    void SetUp() override
    {
        PhotosTest::SetUp();
        const char* out = std::getenv("TESMORA_SCREENSHOTS");
        if (!out) GTEST_SKIP() << "TESMORA_SCREENSHOTS is not set";
        out_ = QString::fromUtf8(out);
        QDir().mkpath(out_);
        const records::Note note = add_note("Voyage à Lisbonne", "Billets pris #voyage");
        auto added = other().add_image(note.id, landscape(1600, 1200), image::picture_as_png);
        ASSERT_TRUE(added);
        photo_ = *added;
        ASSERT_TRUE(other().set_image_words(photo_.id, {"plage", "soleil", "lisbonne", "vacances"}));
        ASSERT_TRUE(other().set_image_strokes(
            photo_.id,
            {{0xFF453AFFu, 18, false, {{300, 900}, {500, 820}, {700, 880}, {900, 800}}},
             {0xFFD60AFFu, 60, true, {{200, 300}, {700, 300}}}},
            image::flatten_strokes));
    }

    void save(Tesmora& v, const QString& name)
    {
        settle();
        QTest::qWait(300);
        ASSERT_TRUE(v.grab().save(out_ + "/" + name));
    }

    void shoot(const char* lang, int width, int height, const QString& suffix)
    {
        ASSERT_TRUE(other().meta_set("lang", lang));
        Tesmora& v = open_view(width, height);
        v.on_show_photos();
        v.on_open_photo(photo_.id);
        settle();
        ASSERT_TRUE(viewer_shown());
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer().picture()->sharp(); }, GENEROUS_MS));
        save(v, "viewer-" + suffix + ".png");

        click("photo-gribouiller");
        ASSERT_TRUE(drawing_shown());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !drawing()->picture().isNull(); }, GENEROUS_MS));
        save(v, "scribble-" + suffix + ".png");
        close_view();
    }

    QString out_;
    records::ImageInfo photo_;
};

TEST_F(Screenshots, DISABLED_ViewerAndDrawingWideAndNarrowInBothLanguages)
{
    shoot("fr", 1320, 840, "wide-fr");
    shoot("fr", 600, 800, "narrow-fr");
    shoot("en", 1320, 840, "wide-en");
    shoot("en", 600, 800, "narrow-en");
}

} // namespace
} // namespace tesmora::ui::app::testing
