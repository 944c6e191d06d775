#pragma once
// Picture files for the tests: a solid PNG of a given size, as bytes or written to a path.

#include "image/picture.h"
#include "store/store.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <filesystem>
#include <string>

namespace tesmora::ui::testing {

inline std::string png_bytes(int width, int height, QColor color = QColor(0x2F, 0x6B, 0xFF))
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(1);
    writer.write(picture);
    return bytes.toStdString();
}

inline bool write_png(const QString& path, int width, int height, QColor color = QColor(0x2F, 0x6B, 0xFF))
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(color);
    QImageWriter writer(path, "png");
    writer.setCompression(1);
    return writer.write(picture);
}

// A photo of the note whose record says it was created at `created`: a record written afresh
// (an existing record keeps its creation time), its files copied from a pasted picture.
inline records::ImageInfo add_photo_created(store::Store& store, const std::string& note_id,
                                            const std::string& bytes, int64_t created,
                                            std::vector<std::string> words = {})
{
    auto pasted = store.add_image(note_id, bytes, image::picture_as_png);
    if (!pasted) return {};
    records::ImageInfo info = *pasted;
    info.id = records::Note::create("", "", "").id;
    info.created = created;
    info.words = std::move(words);
    std::filesystem::copy_file(*store.image_path(pasted->id), *store.image_path(info.id));
    std::filesystem::copy_file(*store.original_image_path(pasted->id), *store.original_image_path(info.id));
    (void)store.put_image(info);
    (void)store.trash_image(pasted->id);
    return info;
}

} // namespace tesmora::ui::testing
