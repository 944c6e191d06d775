#include "ui/editor/clipboard_image.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace tesmora::ui::editor {

namespace {

bool is_picture_file(const QString& path)
{
    static const QStringList extensions = {"png", "jpg", "jpeg", "gif", "webp"};
    return extensions.contains(QFileInfo(path).suffix().toLower());
}

std::string to_string(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::optional<std::string> first_picture_file(const QMimeData& data)
{
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile() || !is_picture_file(url.toLocalFile())) continue;
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) return std::nullopt;
        return to_string(bytes);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> clipboard_image_bytes(const QMimeData* data)
{
    if (!data) return std::nullopt;
    for (const QString& format : data->formats()) {
        if (format == QLatin1String("text/uri-list")) {
            if (auto bytes = first_picture_file(*data)) return bytes;
        } else if (format == QLatin1String("application/x-qt-image")) {
            const QImage image = qvariant_cast<QImage>(data->imageData());
            if (image.isNull()) continue;
            QByteArray encoded;
            QBuffer buffer(&encoded);
            buffer.open(QIODevice::WriteOnly);
            if (image.save(&buffer, "PNG")) return to_string(encoded);
        } else if (format.startsWith(QLatin1String("image/"))) {
            const QByteArray bytes = data->data(format);
            if (!bytes.isEmpty()) return to_string(bytes);
        }
    }
    return std::nullopt;
}

std::optional<std::string> clipboard_image_bytes()
{
    return clipboard_image_bytes(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
}

} // namespace tesmora::ui::editor
