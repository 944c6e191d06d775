// The first display of photos never decodes on the UI thread: the photo grid and the timeline's
// thumbnails show their cells at once, over placeholders, and each picture once it was decoded on
// the thread pool.
#include "photos_fixture.h"

namespace tesmora::ui::app::testing {
namespace {

class FirstDisplay : public PhotosTest
{
protected:
    // Whether the element, as it paints itself now, holds pixels of the photos' blue.
    bool shows_blue(const char* id)
    {
        QWidget* found = element(id);
        if (!found || !found->isVisible()) return false;
        const QImage shot = found->grab().toImage();
        for (int y = 0; y < shot.height(); y += 2) {
            for (int x = 0; x < shot.width(); x += 2) {
                const QColor c = shot.pixelColor(x, y);
                if (c.blue() > 220 && c.red() < 80 && c.green() > 80 && c.green() < 130) return true;
            }
        }
        return false;
    }
};

TEST_F(FirstDisplay, TheGridAndTheTimelineShowAtOnceAndTheirPicturesOnceDecoded)
{
    struct Case
    {
        const char* screen;
        const char* element;
    };
    for (const Case& c : {Case{"photos", "vignette-0"}, Case{"timeline", "fil"}}) {
        SCOPED_TRACE(c.screen);
        const store::Note note = add_note("Chantier", "avant");
        for (int i = 0; i < 3; ++i)
            add_photo(note, 1600, 1200);
        Tesmora& v = open_view();
        if (std::string_view(c.screen) == "photos")
            v.on_show_photos();
        else
            v.on_show_timeline();
        v.render();
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QWidget* found = element(c.element);
                return found && found->isVisible();
            },
            GENEROUS_MS));
        // Drawn, yet no picture file was read on the UI thread.
        (void)element(c.element)->grab();
        EXPECT_EQ(v.pictures.image_cache.file_reads(), 0u);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                settle();
                return shows_blue(c.element);
            },
            GENEROUS_MS));
        EXPECT_EQ(v.pictures.image_cache.file_reads(), 0u);
        close_view();
    }
}

} // namespace
} // namespace tesmora::ui::app::testing
