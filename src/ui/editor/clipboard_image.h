#pragma once
// The first picture a clipboard offers: an encoded image it holds, or the first picture file of a
// list of files it holds.

#include <optional>
#include <string>

class QMimeData;

namespace tesmora::ui::editor {

// The formats are walked in the clipboard's order: text is passed over; an image format answers
// its encoded bytes (an image held only decoded is encoded as PNG); a list of files answers the
// whole content of its first file named .png, .jpg, .jpeg, .gif or .webp, and when that file cannot
// be read the list gives nothing and the walk goes on.
std::optional<std::string> clipboard_image_bytes(const QMimeData* data);

// The same over the system clipboard.
std::optional<std::string> clipboard_image_bytes();

} // namespace tesmora::ui::editor
