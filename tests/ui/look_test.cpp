#include "view_fixture.h"

#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

#include <QApplication>

#include <QImage>

using namespace tesmora;
using namespace tesmora::ui::app;
using namespace tesmora::ui::app::testing;
using tesmora::ui::theme::PALETTE;

namespace {

class LookTest : public ViewTest
{
protected:
    // As the program starts: the window's theme applied first.
    void SetUp() override
    {
        ViewTest::SetUp();
        ui::theme::apply_theme(*qobject_cast<QApplication*>(QCoreApplication::instance()), false);
    }

    // The window as drawn; also written to $TESMORA_SHOTS/{name}.png when that variable is set, to
    // look at by eye.
    QImage shot(const char* name)
    {
        settle();
        QImage image = view_->grab().toImage();
        if (const char* dir = std::getenv("TESMORA_SHOTS")) image.save(QString("%1/%2.png").arg(dir, name));
        return image;
    }
    static QRgb rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
    static QRgb entry(int i) { return PALETTE[i].rgb() & 0xFFFFFF; }
    // `top` at `alpha` over `bottom`, per channel.
    static QRgb blend(QRgb top, double alpha, QRgb bottom)
    {
        auto mix = [&](int shift) {
            return qRound(((top >> shift) & 0xFF) * alpha + ((bottom >> shift) & 0xFF) * (1 - alpha))
                   << shift;
        };
        return static_cast<QRgb>(mix(16) | mix(8) | mix(0));
    }
    static bool near(QRgb a, QRgb b)
    {
        for (int shift : {16, 8, 0}) {
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
        }
        return true;
    }
};

} // namespace

TEST_F(LookTest, WideLayoutSizesAndPalette)
{
    add_note("Note", "#idee", "travail");
    open_view(1320, 840);
    const QImage image = shot("wide");
    ASSERT_EQ(image.size(), QSize(1320, 840));

    EXPECT_EQ(element("rail")->width(), 230);
    EXPECT_EQ(element("barre-etat")->height(), 34);
    EXPECT_EQ(element("barre-etat")->y(), 840 - 34);
    // Content frame: 8 px from the top, right and bottom, none on the left.
    EXPECT_EQ(element("contenu")->geometry(), QRect(0, 8, 1320 - 230 - 8, 840 - 34 - 16));

    EXPECT_EQ(rgb(image, 5, 400), entry(1));                            // rail
    EXPECT_EQ(rgb(image, 1316, 400), entry(0));                         // window around the frame
    EXPECT_EQ(rgb(image, 231, 9), entry(0));                            // outside the frame's rounded corner
    EXPECT_EQ(rgb(image, 700, 840 - 34), entry(8));                     // status bar's top border
    EXPECT_EQ(rgb(image, 700, 840 - 20), entry(1));                     // status bar
    EXPECT_EQ(rgb(image, 12, element("nav-temps")->y() + 4), entry(6)); // the selected entry
}

TEST_F(LookTest, NarrowLayoutWithTheDrawer)
{
    add_note("Note", "#idee", "travail");
    open_view(600, 800);
    QImage image = shot("narrow");
    EXPECT_EQ(element("entete")->geometry(), QRect(0, 0, 600, 52));
    EXPECT_EQ(rgb(image, 300, 20), entry(1)); // header bar
    EXPECT_EQ(rgb(image, 300, 51), entry(8)); // its bottom border
    EXPECT_EQ(element("menu")->size(), QSize(40, 40));

    const QRgb content_before = rgb(image, 538, 706);
    click("menu");
    image = shot("narrow-drawer");
    // The backdrop darkens what lies beside the drawer (here the glass button).
    EXPECT_TRUE(near(rgb(image, 538, 706), blend(0x000000, 0.3, content_before)))
        << std::hex << rgb(image, 538, 706) << " vs " << content_before;
    QWidget* drawer = element("tiroir");
    ASSERT_TRUE(drawer->isVisible());
    EXPECT_EQ(drawer->geometry(), QRect(0, 0, 231, 800 - 52 - 34)); // the rail and a 1 px border
    // The frosted base under the veil, away from the rail's rows.
    const QRgb frosted = blend(entry(1), 0.78, entry(2));
    EXPECT_TRUE(near(rgb(image, 115, 52 + drawer->height() - 100), frosted))
        << std::hex << rgb(image, 115, 52 + drawer->height() - 100) << " vs " << frosted;
    EXPECT_EQ(rgb(image, 230, 400), entry(8)); // its right border
}

TEST_F(LookTest, DrawerOverTheNotesListShowsItsRowsAsBlurredShapes)
{
    add_note("Première", "du texte");
    add_note("Seconde", "encore du texte");
    Tesmora& view = open_view(600, 800);
    if (!view.screen(Panel::NoteList)) GTEST_SKIP() << "no notes list in this build";
    view.on_show_all_notes();
    settle();
    ASSERT_FALSE(view.row_bounds_cell->empty());
    const RowBounds row = view.row_bounds_cell->front();
    click("menu");
    const QImage image = shot("narrow-drawer-notes");
    // The first bar of the row's ghost lies 12 px in and 10 px down, 14 px high; outside any ghost
    // the base is plain.
    const QRgb frosted = blend(entry(1), 0.78, entry(2));
    const QRgb ghost = rgb(image, int(row.bounds.x()) + 40, int(row.bounds.y()) + 17);
    EXPECT_GT(qRed(ghost), qRed(frosted) + 3) << std::hex << ghost << " vs " << frosted;
    EXPECT_TRUE(near(rgb(image, 115, 52 + element("tiroir")->height() - 60), frosted));
}
