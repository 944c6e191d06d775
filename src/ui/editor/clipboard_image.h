#pragma once
// The first picture a clipboard offers: an encoded image it holds, or the first picture file of a
// list of files it holds.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>
#include <string>

class QMimeData;

namespace tesmora::ui::editor {

// A picture taken from the clipboard as it was found there: its encoded bytes (a file, an image
// format), or the decoded picture of an image held only decoded. Nothing is decoded, encoded or
// copied to take it: a camera photo costs seconds to encode, which a paste does away from the UI
// thread, and even a copy of its bytes (tens of megabytes of fresh pages) held the UI thread longer
// than a frame; the bytes are shared with the clipboard's own.
struct ClipboardPicture
{
    QByteArray bytes;
    QImage image; // null when `bytes` holds the picture
};

// The first picture of the clipboard's formats, in the order of clipboard_image_bytes.
std::optional<ClipboardPicture> clipboard_picture(const QMimeData* data);
std::optional<ClipboardPicture> clipboard_picture();

// The pixel size of a clipboard picture, read from the header of encoded bytes; none when the
// bytes hold no picture a decoder recognises, with the decoder's message in `error`.
std::optional<QSize> picture_size(const ClipboardPicture& picture, std::string* error = nullptr);

// The formats are walked in the clipboard's order: text is passed over; an image format answers
// its encoded bytes (an image held only decoded is encoded as PNG); a list of files answers the
// whole content of its first file named .png, .jpg, .jpeg, .gif or .webp, and when that file cannot
// be read the list gives nothing and the walk goes on.
std::optional<std::string> clipboard_image_bytes(const QMimeData* data);

// The same over the system clipboard.
std::optional<std::string> clipboard_image_bytes();

} // namespace tesmora::ui::editor
