/*
 * Checks that pictures are decoded from their bytes alone and encoded to PNG without loss. Qt
 * writes most samples in memory, and the others come from the fixture folder. Refusals must come
 * back as errors with a message, whether the bytes are no picture, are cut short or announce too
 * large a picture.
 */
#include "image/picture.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using tesmora::image::decode_image;
using tesmora::image::decode_png;
using tesmora::image::encode_png;

QImage red_square(int side)
{
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    return picture;
}

std::string written_as(const QImage& picture, const char* format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(picture)) << format << ": " << writer.errorString().toStdString();
    return std::string(out.constData(), static_cast<std::size_t>(out.size()));
}

// A file that cannot be opened gives an empty string, so a missing fixture shows up as a decoding
// failure in the test that uses it.
std::string fixture(const char* name)
{
    std::ifstream in(std::string(TESMORA_FIXTURES) + "/image/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The margins leave room for lossy formats such as JPEG, which do not return the exact red.
bool is_reddish(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

TEST(DecodeImage, ReadsEveryCommonFormatByItsContent)
{
    // No name or format is passed along, so the decoder has to recognise each format from its
    // content.
    for (const char* format : {"png", "jpeg", "bmp", "ppm", "tiff", "webp", "ico"}) {
        auto decoded = decode_image(written_as(red_square(8), format));
        ASSERT_TRUE(decoded.has_value()) << format << ": " << decoded.error().message();
        EXPECT_EQ(decoded->size(), QSize(8, 8)) << format;
        EXPECT_TRUE(is_reddish(decoded->pixel(4, 4))) << format;
    }
    for (const char* name : {"red.gif", "red.tga"}) {
        auto decoded = decode_image(fixture(name));
        ASSERT_TRUE(decoded.has_value()) << name << ": " << decoded.error().message();
        EXPECT_TRUE(is_reddish(decoded->pixel(0, 0))) << name;
    }
}

TEST(DecodeImage, RefusesBytesThatAreNoPicture)
{
    // The first 40 bytes of a PNG hold the whole signature and size header (8 + 25 = 33) but not
    // the pixels, so a readable header alone must not count as success.
    for (std::string bytes : {std::string(), std::string("hello, not a picture"),
                              written_as(red_square(8), "png").substr(0, 40)}) {
        auto decoded = decode_image(bytes);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_FALSE(decoded.error().message().empty());
    }
}

// These JPEG and GIF pictures are ones decode_image reads, so only the format is the reason to
// refuse them.
TEST(DecodePng, AcceptsOnlyPng)
{
    EXPECT_TRUE(decode_png(written_as(red_square(4), "png")).has_value());
    EXPECT_FALSE(decode_png(written_as(red_square(4), "jpeg")).has_value());
    EXPECT_FALSE(decode_png(fixture("red.gif")).has_value());
}

TEST(DecodeImage, RefusesAPictureTooLargeToHoldInMemory)
{
    // A well-formed PNG whose header announces 60000 x 60000 pixels (about 14 GB decoded).
    auto decoded = decode_image(fixture("huge-header.png"));
    ASSERT_FALSE(decoded.has_value());
    EXPECT_FALSE(decoded.error().message().empty());
}

TEST(EncodePng, RoundTripsThePixels)
{
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(QColor(10, 20, 30, 40));
    picture.setPixel(2, 1, qRgba(200, 100, 50, 255));
    auto png = encode_png(picture);
    ASSERT_TRUE(png.has_value());
    auto back = decode_png(*png);
    ASSERT_TRUE(back.has_value());
    // QImage equality also compares the pixel format, so the decoded picture is brought to the
    // original's format first.
    EXPECT_EQ(back->convertToFormat(QImage::Format_ARGB32), picture);
}

} // namespace
