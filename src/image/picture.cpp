/*
 * Runs Qt's picture readers and writer over memory buffers, turning their failures into error
 * results. The decoders wrap the caller's bytes without copying them and share one read step;
 * picture_as_png chains the general decoder with the encoder.
 */
#include "image/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace tesmora::image {

namespace {

Result<QImage> read_with(QImageReader& reader)
{
    QImage picture;
    // A null picture counts as a failure even if the reader reports success, so callers never
    // receive an empty QImage.
    if (!reader.read(&picture) || picture.isNull()) {
        std::string message = reader.errorString().toStdString();
        return fail(message.empty() ? "no picture" : message);
    }
    return picture;
}

QByteArray view_bytes(std::string_view bytes)
{
    // Shares the caller's memory: the bytes must outlive the returned array and the buffers opened
    // on it.
    return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

Result<QImage> decode_image(std::string_view bytes)
{
    QByteArray data = view_bytes(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    auto picture = read_with(reader);
    if (picture) return picture;

    // TGA files carry no signature, and the usual header (00 00 02 00) also reads as the start of
    // a cursor file, which the content check then prefers: try TGA by name before giving up.
    QBuffer again(&data);
    // A second buffer starts at the first byte, whereas the first one may have been advanced by
    // the failed attempt.
    again.open(QIODevice::ReadOnly);
    QImageReader as_tga(&again, "tga");
    if (auto tga = read_with(as_tga)) return tga;
    // When TGA fails too, the first reader's error is the one reported.
    return picture;
}

Result<QImage> decode_png(std::string_view bytes)
{
    static constexpr std::string_view signature = "\x89PNG\r\n\x1a\n";
    if (!bytes.starts_with(signature)) return fail("not a PNG file");
    QByteArray data = view_bytes(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return read_with(reader);
}

Result<std::string> encode_png(const QImage& picture)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture)) {
        std::string message = writer.errorString().toStdString();
        return fail(message.empty() ? "cannot encode the picture" : message);
    }
    return std::string(out.constData(), static_cast<std::size_t>(out.size()));
}

Result<std::string> picture_as_png(std::string_view bytes)
{
    auto picture = decode_image(bytes);
    if (!picture) return fail(picture.error().context("unreadable image"));
    return encode_png(*picture);
}

} // namespace tesmora::image
