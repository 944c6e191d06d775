/*
 * Takes a picture from clipboard data in the form it is offered, and separately measures it or
 * turns it into encoded bytes. The walk over the formats stops at the first one that yields a
 * picture, and the other functions work on that result. A non-null image means the picture is
 * decoded; otherwise the bytes hold it, so readers test the image first.
 */
#include "ui/editor/clipboard_image.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

namespace tesmora::ui::editor {

namespace {

// Judges by the name alone, ignoring case: "Photo.JPG" passes, whatever the file contains.
bool is_picture_file(const QString& path)
{
    static const QStringList extensions = {"png", "jpg", "jpeg", "gif", "webp"};
    return extensions.contains(QFileInfo(path).suffix().toLower());
}

std::string to_string(const QByteArray& bytes)
{
    // Passing the length keeps zero bytes, which are common in image data.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::optional<QByteArray> first_picture_file(const QMimeData& data)
{
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile() || !is_picture_file(url.toLocalFile())) continue;
        QFile file(url.toLocalFile());
        // A picture file that cannot be opened ends the search; later files in the list are not
        // tried.
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        QByteArray bytes = file.readAll();
        // readAll() returns what it got even when reading fails midway, so this check rejects a
        // truncated picture.
        if (file.error() != QFileDevice::NoError) return std::nullopt;
        return bytes;
    }
    return std::nullopt;
}

} // namespace

std::optional<ClipboardPicture> clipboard_picture(const QMimeData* data)
{
    if (!data) return std::nullopt;
    for (const QString& format : data->formats()) {
        if (format == QLatin1String("text/uri-list")) {
            if (auto bytes = first_picture_file(*data)) return ClipboardPicture{std::move(*bytes), QImage()};
        } else if (format == QLatin1String("application/x-qt-image")) {
            QImage image = qvariant_cast<QImage>(data->imageData());
            if (!image.isNull()) return ClipboardPicture{QByteArray(), std::move(image)};
        } else if (format.startsWith(QLatin1String("image/"))) {
            QByteArray bytes = data->data(format);
            // A format that is announced but delivers nothing is passed over, and the next one
            // gets its turn.
            if (!bytes.isEmpty()) return ClipboardPicture{std::move(bytes), QImage()};
        }
    }
    return std::nullopt;
}

std::optional<ClipboardPicture> clipboard_picture()
{
    return clipboard_picture(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
}

std::optional<QSize> picture_size(const ClipboardPicture& picture, std::string* error)
{
    if (!picture.image.isNull()) return picture.image.size();
    // QBuffer needs a non-const array; this one shares its data with the picture, and reading does
    // not detach it.
    QByteArray bytes = picture.bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize size;
    if (reader.canRead()) {
        size = reader.size();
        // The few formats whose header gives no size are read whole.
        if (!size.isValid()) size = reader.read().size();
    }
    // QSize counts 0 x 0 as valid, hence the second test.
    if (size.isValid() && !size.isEmpty()) return size;
    if (error) *error = reader.errorString().toStdString();
    return std::nullopt;
}

std::optional<std::string> clipboard_image_bytes(const QMimeData* data)
{
    auto picture = clipboard_picture(data);
    if (!picture) return std::nullopt;
    // Bytes that are already encoded keep their format; only a decoded image becomes PNG.
    if (picture->image.isNull()) return to_string(picture->bytes);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!picture->image.save(&buffer, "PNG")) return std::nullopt;
    return to_string(encoded);
}

std::optional<std::string> clipboard_image_bytes()
{
    return clipboard_image_bytes(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
}

} // namespace tesmora::ui::editor
