/*
 * Checks a single note or image: its ids first, then its created and modified times. The first
 * fault ends the check and becomes a bilingual message, so later fields of that record go
 * unreported. No state is kept between calls; the caller supplies the record's index.
 */
#include "import/export_check.h"

#include "analysis/unicode.h"
#include "records/records.h"
#include "records/uuid.h"

#include <fmt/format.h>

namespace tesmora::import {

namespace {

// An id as it may be shown: a document's text can hold anything, a line of its own included.
std::string shown(std::string_view id)
{
    constexpr std::size_t max_bytes = 64;
    std::string out;
    for (std::size_t i = 0; i < id.size();) {
        const auto c = analysis::decode_at(id, i);
        // The limit is tested before appending, so no character is cut in half. An id of 64 ASCII
        // bytes is shown whole; one of 65 gives its first 64 and the ellipsis, which comes on top
        // of the limit.
        if (out.size() + c.len > max_bytes) {
            out += "…";
            break;
        }
        // Control characters, line breaks among them, would split or garble the message.
        if (c.cp < 0x20 || c.cp == 0x7f || c.cp == analysis::replacement_char)
            out += '?';
        else
            out.append(id.substr(i, c.len));
        i += c.len;
    }
    return out;
}

Result<void> check_id(std::string_view what, std::size_t index, std::string_view id)
{
    if (records::is_uuid_text(id)) return {};
    // The index counts from 0 but the message from 1: index 0 reads "note 1".
    return fail(fmt::format("{} {} : identifiant invalide « {} » / invalid id", what, index + 1, shown(id)));
}

Result<void> check_time(std::string_view what, std::size_t index, std::string_view field, int64_t time)
{
    // Both bounds are themselves accepted.
    if (time >= earliest_export_time && time <= latest_export_time) return {};
    return fail(fmt::format("{} {} : {} hors des dates possibles ({}) / {} out of range", what, index + 1,
                            field, time, field));
}

} // namespace

Result<void> check_export_note(std::size_t index, const records::Note& note)
{
    if (auto ok = check_id("note", index, note.id); !ok) return ok;
    if (auto ok = check_time("note", index, "created", note.created); !ok) return ok;
    return check_time("note", index, "modified", note.modified);
}

Result<void> check_export_image(std::size_t index, const records::ImageInfo& image)
{
    if (auto ok = check_id("image", index, image.id); !ok) return ok;
    if (auto ok = check_id("image", index, image.note_id); !ok) return ok;
    if (auto ok = check_time("image", index, "created", image.created); !ok) return ok;
    return check_time("image", index, "modified", image.modified);
}

} // namespace tesmora::import
