/*
 * Turns the bytes of a photo into PNG bytes that fit the side limit. The picture is decoded, its
 * fitted size worked out, and only when that differs from the current size are the pixels copied
 * out of Qt's image, resampled and copied back before encoding.
 */
#include "image/photo_picture.h"

#include "image/picture.h"
#include "image/picture_resize.h"

#include <QImage>
#include <cstring>

namespace tesmora::image {

namespace {

RgbaPixels pixels_of(const QImage& picture)
{
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    RgbaPixels out{rgba.width(), rgba.height(), {}};
    const std::size_t row = static_cast<std::size_t>(rgba.width()) * 4;
    out.data.resize(row * static_cast<std::size_t>(rgba.height()));
    // Row by row, because a QImage keeps its own line stride while resize_triangle expects rows
    // without padding.
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(out.data.data() + row * y, rgba.constScanLine(y), row);
    return out;
}

QImage image_of(const RgbaPixels& pixels)
{
    QImage out(pixels.width, pixels.height, QImage::Format_RGBA8888);
    const std::size_t row = static_cast<std::size_t>(pixels.width) * 4;
    for (int y = 0; y < pixels.height; ++y)
        std::memcpy(out.scanLine(y), pixels.data.data() + row * y, row);
    return out;
}

} // namespace

Result<std::string> photo_png_for_model(std::string_view image_bytes)
{
    auto picture = image::decode_image(image_bytes);
    if (!picture) return fail(picture.error());
    const auto [width, height] = fitted_size(picture->width(), picture->height(), photo_max_side);
    // Encoded straight from the decoded picture, so one that fits is not forced into 8-bit RGBA.
    if (width == picture->width() && height == picture->height()) return image::encode_png(*picture);
    const RgbaPixels shrunk = resize_triangle(pixels_of(*picture), width, height);
    return image::encode_png(image_of(shrunk));
}

} // namespace tesmora::image
