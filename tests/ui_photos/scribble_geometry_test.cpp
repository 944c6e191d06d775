#include "ui/scribble/scribble_geometry.h"
#include "ui/scribble/stroke_painting.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tesmora::ui::scribble {
namespace {

TEST(ScribbleGeometry, ThePictureFitsItsAreaAtMostOneAndAHalfTimesItsSize)
{
    struct Case
    {
        QSizeF area, canvas;
        float scale;
        QRectF box;
    };
    const Case cases[] = {
        {{1200, 700}, {4000, 3000}, 700.0f / 3000, {133.333, 0, 933.333, 700}},
        {{1200, 700}, {200, 100}, 1.5f, {450, 275, 300, 150}},
        {{1200, 700}, {1200, 700}, 1.0f, {0, 0, 1200, 700}},
        // An area not laid out yet counts as one pixel.
        {{0, 0}, {800, 600}, 1.0f / 800, {0, 0.125, 1, 0.75}},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(fit_scale(c.area, c.canvas), c.scale, 1e-4) << c.canvas.width();
        const QRectF box = picture_box(c.area, c.canvas);
        EXPECT_NEAR(box.left(), c.box.left(), 0.01);
        EXPECT_NEAR(box.top(), c.box.top(), 0.01);
        EXPECT_NEAR(box.width(), c.box.width(), 0.01);
        EXPECT_NEAR(box.height(), c.box.height(), 0.01);
    }
}

TEST(ScribbleGeometry, PointerPositionsBecomePicturePixelsClampedToThePicture)
{
    const QSizeF area(1200, 700), canvas(4000, 3000);
    const QPointF middle = to_canvas({600, 350}, area, canvas);
    EXPECT_NEAR(middle.x(), 2000, 0.1);
    EXPECT_NEAR(middle.y(), 1500, 0.1);
    // The margin left of the picture lands on its left edge; beyond the bottom on the bottom edge.
    EXPECT_EQ(to_canvas({20, 350}, area, canvas).x(), 0);
    EXPECT_EQ(to_canvas({600, 900}, area, canvas).y(), 3000);
    EXPECT_EQ(to_canvas({1199, 0}, area, canvas).x(), 4000);
}

TEST(ScribbleGeometry, WidthsChosenOnScreenAreStoredInPicturePixels)
{
    // A pen at 6 on a 4000 x 3000 photo shown 0.2333 times its size.
    EXPECT_NEAR(stroke_width(6, false, 700.0f / 3000), 25.714, 0.01);
    // The highlighter draws three times as wide: 18 on screen at 1.5 is 12 picture pixels.
    EXPECT_NEAR(stroke_width(6, true, 1.5f), 12, 1e-5);
    // A scale of nothing does not divide by zero.
    EXPECT_NEAR(stroke_width(6, false, 0), 600, 1e-3);
}

TEST(StrokePainting, ColoursKeepTheirAlphaAndTheHighlighterIsTranslucent)
{
    EXPECT_EQ(stroke_color(0xFF453AFF, false), QColor(0xFF, 0x45, 0x3A, 0xFF));
    EXPECT_NEAR(stroke_color(0x2F6BFFFF, true).alphaF(), 0.4, 0.01);
    EXPECT_EQ(stroke_color(0x2F6BFFFF, true).rgb(), QColor(0x2F, 0x6B, 0xFF).rgb());
}

TEST(StrokePainting, StrokesArePaintedInPicturePixelsThroughTheScale)
{
    // A picture of 400 x 200 shown at 0.5 from (10, 20): a pen line across its middle, 20 picture
    // pixels wide, covers 10 screen pixels; a one-point stroke is a dot; a stroke with a number that
    // is not finite is left out.
    QImage screen(300, 200, QImage::Format_ARGB32);
    screen.fill(Qt::transparent);
    QPainter painter(&screen);
    records::Stroke line{0xFF453AFF, 20, false, {{0, 100}, {400, 100}}};
    records::Stroke dot{0x30D158FF, 40, false, {{300, 30}}};
    records::Stroke broken{0x2F6BFFFF, 40, false, {{50, 150}, {std::nanf(""), 150}}};
    paint_strokes(painter, {line, dot, broken}, 0.5f, QPointF(10, 20));
    painter.end();
    EXPECT_EQ(screen.pixelColor(110, 70), QColor(0xFF, 0x45, 0x3A));
    EXPECT_EQ(screen.pixelColor(110, 74), QColor(0xFF, 0x45, 0x3A));
    EXPECT_EQ(screen.pixelColor(110, 78).alpha(), 0);
    EXPECT_EQ(screen.pixelColor(160, 35), QColor(0x30, 0xD1, 0x58));
    EXPECT_EQ(screen.pixelColor(35, 95).alpha(), 0);
}

} // namespace
} // namespace tesmora::ui::scribble
