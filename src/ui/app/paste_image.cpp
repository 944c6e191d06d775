// A picture pasted into the body editor becomes a photo of the open note: an image line with the
// placeholder lines that leave the photo its room. The line shows at once, over a placeholder
// block; the picture is encoded and stored away from the UI thread, and shows once it is.
#include "ui/app/tesmora.h"

#include "records/clock.h"
#include "records/uuid.h"
#include "ui/body/body_editor.h"
#include "ui/body/image_lines.h"
#include "ui/body/text_offsets.h"
#include "ui/editor/clipboard_image.h"
#include "ui/jobs/paste_picture_task.h"
#include "ui/theme/language.h"

#include <QTextCursor>

#include <fmt/format.h>

#include <algorithm>

namespace tesmora::ui::app {

namespace {

std::string unreadable(const std::string& reason)
{
    return theme::tr_owned(fmt::format("Image illisible : {}", reason),
                           fmt::format("Unreadable image: {}", reason));
}

// The bytes of `text` a paste of `image_id` put there: its image line, the placeholder lines under
// it and the line breaks the paste put on each side of them.
std::optional<std::pair<std::size_t, std::size_t>> pasted_span(std::string_view text,
                                                               const std::string& image_id)
{
    for (const auto& [start, end] : body::image_line_ranges(text)) {
        const auto id = body::parse_image_line(text.substr(start, end - start));
        if (!id || *id != image_id) continue;
        std::size_t stop = end;
        while (stop < text.size()) {
            const std::size_t next = text.find('\n', stop + 1);
            const std::size_t line_end = next == std::string::npos ? text.size() : next;
            if (!body::is_placeholder_line(text.substr(stop + 1, line_end - stop - 1))) break;
            stop = line_end;
        }
        if (stop < text.size()) ++stop;
        return std::pair(start > 0 && text[start - 1] == '\n' ? start - 1 : start, stop);
    }
    return std::nullopt;
}

// Takes the pasted lines out of the editor as an edit; false when the editor does not hold them.
// The user may have gone on writing elsewhere meanwhile: the cursor and the selection stay on
// their text, and the scroll on its line.
bool remove_from_editor(body::BodyEditor& body, const std::string& image_id)
{
    const std::string text = body.text();
    const auto span = pasted_span(text, image_id);
    if (!span) return false;
    const body::BodyEditor::TopLine top = body.top_line();
    std::size_t top_start = 0;
    for (int line = 0; line < top.line; ++line) {
        const std::size_t end = text.find('\n', top_start);
        if (end == std::string::npos) break;
        top_start = end + 1;
    }
    QTextCursor cursor(body.document());
    cursor.setPosition(body::utf16_position(text, span->first));
    cursor.setPosition(body::utf16_position(text, span->second), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (top_start >= span->second) {
        const auto removed =
            std::count(text.begin() + long(span->first), text.begin() + long(span->second), '\n');
        body.set_top_line({top.line - int(removed), top.lines_into});
    }
    return true;
}

} // namespace

bool Tesmora::paste_image()
{
    auto picture = editor::clipboard_picture();
    if (!picture) return false;
    // The header says whether the bytes are a picture, and its size; the pixels wait for the job.
    std::string reason;
    const auto size = editor::picture_size(*picture, &reason);
    if (!size) {
        show_toast(unreadable(reason));
        notify();
        return false;
    }
    if (!editing.open_note_id) new_note();
    if (!editing.open_note_id) return false;

    records::ImageInfo image;
    image.id = records::new_uuid();
    image.note_id = *editing.open_note_id;
    image.created = records::now_millis();
    image.modified = image.created;
    const std::pair<uint32_t, uint32_t> pixels{uint32_t(size->width()), uint32_t(size->height())};
    pictures.image_sizes[image.id] = pixels;
    pictures.pastes_in_flight[image.id] = image;

    const uint32_t count = body::placeholder_count(pixels, editor_width());
    std::string inserted = fmt::format("\n![capture](tesmora:{})\n", image.id);
    for (uint32_t i = 0; i < count; ++i) {
        inserted.append(body::ZERO_WIDTH_SPACE);
        inserted += '\n';
    }
    // An ordinary edit: the change marks the note dirty and arms the autosave.
    body::as_body(inputs.body_editor).insert_text(inserted);

    shown.pasted_image_id = image.id;
    jobs::paste_picture_task(WeakView(this), store.dir(), image, std::move(*picture));
    notify();
    return true;
}

void Tesmora::finish_paste(const std::string& image_id, const Result<void>& result)
{
    const auto pasted = pictures.pastes_in_flight.find(image_id);
    const std::string note_id =
        pasted == pictures.pastes_in_flight.end() ? std::string() : pasted->second.note_id;
    if (pasted != pictures.pastes_in_flight.end()) pictures.pastes_in_flight.erase(pasted);
    if (!result) {
        // The line names no stored photo: it leaves the editor, which saves the note without it,
        // or the stored note, when the user has gone to another one meanwhile.
        pictures.image_sizes.erase(image_id);
        if (shown.pasted_image_id == image_id) shown.pasted_image_id.reset();
        const bool in_editor = editing.open_note_id == note_id &&
                               remove_from_editor(body::as_body(inputs.body_editor), image_id);
        show_toast(unreadable(result.error().message()));
        if (!in_editor && !note_id.empty()) {
            bool changed = false;
            // The failed paste was said already; lines that cannot be taken out stay as lines of
            // text, which the note shows as such.
            (void)store.write_transaction([&]() -> Result<void> {
                auto loaded = store.get_note(note_id);
                if (!loaded) return fail(std::move(loaded.error()));
                if (!*loaded) return {};
                records::Note note = std::move(**loaded);
                const auto span = pasted_span(note.body, image_id);
                if (!span) return {};
                note.body.erase(span->first, span->second - span->first);
                if (auto saved = store.save_note(note); !saved) return fail(std::move(saved.error()));
                changed = true;
                return {};
            });
            if (changed) {
                reload_note(note_id);
                announce_change();
            }
        }
        notify();
        return;
    }
    reload();
    announce_change();
    notify();
}

} // namespace tesmora::ui::app
