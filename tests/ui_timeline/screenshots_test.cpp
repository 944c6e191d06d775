// Screenshots of the timeline and the photo grid in the wide and the narrow layout, for a person to
// compare with the intended look. No part of the suite: scripts/test-screenshots.sh runs it, with
// TESMORA_SCREENSHOTS naming the folder to write to.
#include "../ui/view_fixture.h"
#include "image/picture.h"
#include "pictures.h"

#include <QDir>

namespace tesmora::ui::app::testing {
namespace {

// Fills the store with notes and photos of several ages and saves one PNG per screen and window
// size. Nothing is compared here: a run fails only when preparing the data or saving a picture
// fails.
class Screenshots : public ViewTest
{
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        const char* out = std::getenv("TESMORA_SCREENSHOTS");
        // Skipping in SetUp() also keeps the test body from running, so shoot() never runs without
        // a folder.
        if (!out) GTEST_SKIP() << "TESMORA_SCREENSHOTS is not set";
        out_ = QString::fromUtf8(out);
        QDir().mkpath(out_);

        const int64_t now = records::now_millis();
        const int64_t day = 24LL * 3600 * 1000;
        // Both times are set before the note is stored. Ages of 0, 40 and 75 days always fall in
        // three different months, as the gaps are longer than any month.
        auto dated = [&](const std::string& title, const std::string& body, const std::string& folder,
                         int64_t at) {
            records::Note note = records::Note::create(title, body, folder);
            note.modified = at;
            note.created = at;
            EXPECT_TRUE(other().put_note(note));
            return note;
        };
        const auto trip =
            dated("Voyage à Lisbonne", "Billets pris #voyage #lisbonne\n- [x] hôtel\n- [ ] musée",
                  "perso/voyages", now);
        dated("Réunion budget", "Points à voir avec l'équipe\nBudget Q3 #travail\n- [ ] envoyer le rapport",
              "travail", now - 2 * 3600 * 1000);
        dated("Courses", "lait, pain, œufs #maison", "", now - day);
        const auto garden =
            dated("Jardin", "Tailler la haie\nSemer les radis #jardin", "perso", now - 40 * day);
        dated("Lecture", "Finir le livre #lecture", "", now - 75 * day);
        const QColor colors[] = {QColor(0x3A, 0x7B, 0xD5), QColor(0xE0, 0x8E, 0x45),
                                 QColor(0x4C, 0xAF, 0x50)};
        // At a cell height of 190 these give widths of about 253, 127 and, held at the upper
        // bound, 420.
        const std::pair<int, int> sizes[] = {{800, 600}, {600, 900}, {1200, 400}};
        for (int i = 0; i < 3; ++i) {
            auto added =
                other().add_image(trip.id, ui::testing::png_bytes(sizes[i].first, sizes[i].second, colors[i]),
                                  image::picture_as_png);
            ASSERT_TRUE(added);
            records::ImageInfo info = *added;
            info.words = {"plage", "soleil"};
            ASSERT_TRUE(other().put_image(info));
        }
        // An older photo, so that the grid shows more than one day.
        ui::testing::add_photo_created(
            other(), garden.id, ui::testing::png_bytes(640, 480, QColor(0x30, 0xD1, 0x58)), now - 40 * day);
    }

    // Opens a new view for each picture, so no layout carries over from the size before. The grab
    // waits for render() and settle(), or it could catch a half-built screen.
    void shoot(lists::View screen, int width, int height, const char* name)
    {
        Tesmora& v = open_view(width, height);
        v.shown.view = screen;
        v.render();
        settle();
        ASSERT_TRUE(v.grab().save(out_ + "/" + name));
        close_view();
    }

    QString out_;
};

// The DISABLED_ prefix makes googletest pass over this test unless disabled tests are asked for, a
// second condition besides the environment variable.
TEST_F(Screenshots, DISABLED_TimelineAndPhotosWideAndNarrow)
{
    shoot(lists::View::Timeline, 1320, 840, "timeline-wide.png");
    shoot(lists::View::Timeline, 600, 800, "timeline-narrow.png");
    shoot(lists::View::Photos, 1320, 840, "photos-wide.png");
    shoot(lists::View::Photos, 600, 800, "photos-narrow.png");
}

} // namespace
} // namespace tesmora::ui::app::testing
