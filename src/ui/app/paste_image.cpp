// A picture pasted into the body editor becomes a photo of the open note: an image line with the
// placeholder lines that leave the photo its room.
#include "ui/app/tesmora.h"

#include "image/picture.h"
#include "ui/body/body_editor.h"
#include "ui/body/image_lines.h"
#include "ui/editor/clipboard_image.h"
#include "ui/theme/language.h"

#include <fmt/format.h>

namespace tesmora::ui::app {

bool Tesmora::paste_image()
{
    const auto bytes = editor::clipboard_image_bytes();
    if (!bytes) return false;
    if (!open_note_id) new_note();
    if (!open_note_id) return false;

    auto image = store.add_image(*open_note_id, *bytes, image::picture_as_png);
    if (!image) {
        const std::string reason = image.error().message();
        show_toast(theme::tr_owned(fmt::format("Image illisible : {}", reason),
                                   fmt::format("Unreadable image: {}", reason)));
        notify();
        return false;
    }

    uint32_t count = 0;
    if (auto size = image_size(image->id)) count = body::placeholder_count(*size, editor_width());
    std::string inserted = fmt::format("\n![capture](tesmora:{})\n", image->id);
    for (uint32_t i = 0; i < count; ++i) {
        inserted.append(body::ZERO_WIDTH_SPACE);
        inserted += '\n';
    }
    // An ordinary edit: the change marks the note dirty and arms the autosave.
    body::as_body(body_editor).insert_text(inserted);

    pasted_image_id = image->id;
    reload();
    announce_change();
    notify();
    return true;
}

} // namespace tesmora::ui::app
