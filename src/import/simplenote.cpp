/*
 * Turns each active note of a Simplenote export into a record and hands it to the sink one at a
 * time; trashed notes are only counted as skipped. The first error from the sink ends the import,
 * before the trashed notes are counted.
 */
#include "analysis/unicode.h"
#include "import/import_report.h"
#include "import/json_export.h"
#include "import/json_fields.h"
#include "import/note_text.h"
#include "import/tags.h"
#include "records/records.h"
#include "records/uuid.h"
#include "store/store.h"

#include <nlohmann/json.hpp>

namespace tesmora::import {

Result<void> import_simplenote(const nlohmann::json& document, ImportReport& report, const NoteSink& sink)
{
    if (const auto* notes = json_array(document, "activeNotes")) {
        for (const auto& item : *notes) {
            const std::string_view content = json_text(item, "content");
            records::Note note;
            // The first line becomes the title and the rest the body, without the blank lines
            // between them: "Milk\n\n2 litres" gives "Milk" and "2 litres". A one-line note has an
            // empty body.
            if (const auto newline = content.find('\n'); newline != std::string_view::npos) {
                note.title = analysis::trim(content.substr(0, newline));
                note.body = analysis::trim_start(content.substr(newline + 1));
            } else {
                note.title = analysis::trim(content);
            }
            std::vector<std::string> tags;
            if (const auto* list = json_array(item, "tags")) {
                for (const auto& tag : *list) {
                    if (tag.is_string()) tags.push_back(tag.get<std::string>());
                }
            }
            note.id = records::new_uuid();
            note.created = json_rfc3339(item, "creationDate").value_or(records::now_millis());
            // Falls back on the creation date, so `created` must be set first.
            note.modified = json_rfc3339(item, "lastModified").value_or(note.created);
            note.pinned = json_true(item, "pinned");
            note.body = append_tags(note.body, tags);
            note.source = "simplenote:" + std::string(json_text(item, "id"));
            // Comes after the title, the body and the tags are in place, so that it covers all the
            // text the sink receives.
            tidy_note_text(note);
            if (auto r = sink(std::move(note)); !r) return r;
        }
    }
    if (const auto* trashed = json_array(document, "trashedNotes")) report.skipped += trashed->size();
    return {};
}

} // namespace tesmora::import
