/*
 * Draws pen and highlighter strokes onto small PNG pictures with flatten_strokes, then decodes the
 * result and reads single pixels to check shape, colour and opacity. Most tests start from a
 * transparent picture, so the alpha of a pixel tells directly how much ink landed there. The
 * remaining tests cover strokes that must be skipped, the output format and input that is not PNG.
 */
#include "image/flatten.h"
#include "image/picture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using tesmora::image::flatten_strokes;
using tesmora::records::Stroke;

std::string blank_png(int width, int height, QColor fill = Qt::transparent)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(fill);
    return tesmora::image::encode_png(picture).value();
}

// A failed flattening is recorded and gives a null image rather than ending the test. The
// conversion to ARGB32 lets the result be compared with a picture built in that format.
QImage flattened(const std::string& png, const std::vector<Stroke>& strokes)
{
    auto out = flatten_strokes(png, strokes);
    EXPECT_TRUE(out.has_value()) << (out ? "" : out.error().full());
    if (!out) return {};
    return tesmora::image::decode_png(*out).value().convertToFormat(QImage::Format_ARGB32);
}

// Colours are written as 0xRRGGBBAA, so the default 0x000000ff is opaque black.
Stroke dot(float x, float y, float width, bool highlighter, uint32_t color = 0x000000ff)
{
    return Stroke{color, width, highlighter, {{x, y}}};
}

TEST(FlattenStrokes, OnePointPenStrokeIsARoundDot)
{
    QImage out = flattened(blank_png(100, 100), {dot(50, 50, 10, false)});
    EXPECT_EQ(qAlpha(out.pixel(50, 50)), 255);
    EXPECT_GT(qAlpha(out.pixel(53, 50)), 200); // inside the radius of 5
    EXPECT_GT(qAlpha(out.pixel(50, 47)), 200);
    EXPECT_EQ(qAlpha(out.pixel(57, 50)), 0); // beyond the radius
    // A point 4 right and 4 down is about 5.7 from the centre, beyond the radius of 5, yet a
    // square of side 10 would cover it.
    EXPECT_EQ(qAlpha(out.pixel(54, 54)), 0); // the corner of the square: outside the circle
}

TEST(FlattenStrokes, OnePointHighlighterIsASquareAtFortyPercent)
{
    QImage out = flattened(blank_png(100, 100), {dot(50, 50, 10, true)});
    // 40 percent of the full alpha 255 is 102.
    EXPECT_EQ(qAlpha(out.pixel(50, 50)), 102);
    EXPECT_EQ(qAlpha(out.pixel(53, 53)), 102); // the corner is covered
    EXPECT_EQ(qAlpha(out.pixel(57, 50)), 0);
}

TEST(FlattenStrokes, HighlighterAlphaIsFortyPercentTruncated)
{
    struct Case
    {
        uint32_t color;
        int red, green, blue, alpha;
    };
    // The stroke's own alpha is scaled, not replaced: 0x80 is 128, and 40 percent of it is 51.2,
    // truncated to 51.
    for (Case c : {Case{0x2F6BFFFF, 0x2F, 0x6B, 0xFF, 102}, Case{0x00ff0080, 0, 255, 0, 51}}) {
        QImage out = flattened(blank_png(40, 40), {Stroke{c.color, 20, true, {{5, 20}, {35, 20}}}});
        QRgb pixel = out.pixel(20, 20);
        EXPECT_EQ(qAlpha(pixel), c.alpha);
        EXPECT_NEAR(qRed(pixel), c.red, 2);
        EXPECT_NEAR(qGreen(pixel), c.green, 2);
        EXPECT_NEAR(qBlue(pixel), c.blue, 2);
    }
}

TEST(FlattenStrokes, WidthIsInPicturePixels)
{
    QImage out = flattened(blank_png(400, 300), {Stroke{0xff0000ff, 25.7f, false, {{50, 150}, {350, 150}}}});
    double coverage = 0;
    // Adding up the alpha down one column measures the stroke's thickness, with half-covered edge
    // pixels counting as fractions. Column 200 is far from both ends, so the caps do not affect
    // it.
    for (int y = 0; y < out.height(); ++y)
        coverage += qAlpha(out.pixel(200, y)) / 255.0;
    EXPECT_NEAR(coverage, 25.7, 0.6);
}

TEST(FlattenStrokes, SelfCrossingHighlighterDoesNotDarkenItselfButTwoStrokesDo)
{
    // The path crosses itself at (20, 20). A stroke has to be laid down as one shape, because
    // painting its segments one by one would add up the alpha there.
    Stroke cross{0x0000ffff, 6, true, {{10, 10}, {30, 30}, {30, 10}, {10, 30}}};
    QImage one = flattened(blank_png(40, 40), {cross});
    EXPECT_EQ(qAlpha(one.pixel(20, 20)), 102);

    Stroke a{0x0000ffff, 6, true, {{5, 20}, {35, 20}}};
    Stroke b{0x0000ffff, 6, true, {{20, 5}, {20, 35}}};
    QImage two = flattened(blank_png(40, 40), {a, b});
    // Two separate strokes do add up where they cross. Pixel (8, 20) lies on the first one only
    // and keeps 102.
    EXPECT_GT(qAlpha(two.pixel(20, 20)), 102);
    EXPECT_EQ(qAlpha(two.pixel(8, 20)), 102);
}

TEST(FlattenStrokes, SkipsEmptyAndNonFiniteStrokesAndDrawsTheOthers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<Stroke> strokes = {
        Stroke{0xff0000ff, 4, false, {}}, Stroke{0xff0000ff, 4, false, {{10, 10}, {nan, 20}}},
        Stroke{0xff0000ff, inf, false, {{10, 10}, {20, 20}}},
        Stroke{0xff0000ff, 4, false, {{-100, 30}, {1000, 30}}}, // runs off both edges
    };
    QImage out = flattened(blank_png(50, 50), strokes);
    // This pixel lies on the line of the stroke with infinite width, so any ink here would mean
    // that stroke was drawn.
    EXPECT_EQ(qAlpha(out.pixel(15, 15)), 0);
    EXPECT_EQ(qAlpha(out.pixel(0, 30)), 255);
    EXPECT_EQ(qAlpha(out.pixel(49, 30)), 255);
}

// Alpha falls from 255 to 135 across the picture, so a lossy step on half-transparent pixels would
// show up as a difference.
TEST(FlattenStrokes, NoStrokesReencodesTheSamePixels)
{
    QImage picture(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            picture.setPixel(x, y, qRgba(x * 30, y * 40, 90, 255 - x * 20));
    std::string png = tesmora::image::encode_png(picture).value();
    QImage out = flattened(png, {});
    EXPECT_EQ(out, picture);
}

TEST(FlattenStrokes, OutputIsEightBitRgbaOfTheSameSize)
{
    // The input has no alpha channel, yet the output must still be RGBA. In a PNG, 8 signature
    // bytes, 8 of chunk length and type, and 8 of width and height come before the bit depth at
    // byte 24.
    QImage opaque(30, 20, QImage::Format_RGB888);
    opaque.fill(Qt::white);
    auto out = flatten_strokes(tesmora::image::encode_png(opaque).value(), {dot(5, 5, 3, false)});
    ASSERT_TRUE(out.has_value());
    // PNG header: colour type at byte 25 (6 = RGBA), bit depth at byte 24.
    EXPECT_EQ(static_cast<unsigned char>((*out)[24]), 8);
    EXPECT_EQ(static_cast<unsigned char>((*out)[25]), 6);
    auto back = tesmora::image::decode_png(*out).value();
    EXPECT_EQ(back.size(), QSize(30, 20));
}

// The message is the same for another picture format, for empty input and for plain text.
TEST(FlattenStrokes, InputThatIsNotPngFailsWithDecodingPng)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (std::string bytes :
         {std::string("\xff\xd8\xff\xe0 jpeg-ish"), std::string(), std::string("garbage")}) {
        auto out = flatten_strokes(bytes, {dot(1, 1, 1, false)});
        ASSERT_FALSE(out.has_value());
        EXPECT_EQ(out.error().message(), "decoding PNG");
    }
}

} // namespace
