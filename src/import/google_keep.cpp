/*
 * Turns one parsed Keep note into a records::Note and hands it to the sink, whose result becomes
 * the importer's own. A trashed note is counted as skipped and never reaches the sink. Text and
 * checklist items are joined into one body, and the labels are gathered before the note is filled,
 * because both the folder and the appended tags draw on them.
 */
#include "analysis/unicode.h"
#include "import/import_file.h"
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

Result<void> import_google_keep(const ImportFile& file, const nlohmann::json& document, ImportReport& report,
                                const NoteSink& sink)
{
    if (json_true(document, "isTrashed")) {
        ++report.skipped;
        return {};
    }
    std::string body(json_text(document, "textContent"));
    if (const auto* items = json_array(document, "listContent")) {
        for (const auto& item : *items) {
            // Each item brings its own line break, so a list with no text before it starts with an
            // empty line, which the trim below takes off.
            body += json_true(item, "isChecked") ? "\n- [x] " : "\n- [ ] ";
            body += json_text(item, "text");
        }
    }
    std::vector<std::string> labels;
    if (const auto* list = json_array(document, "labels")) {
        for (const auto& label : *list) {
            const auto* name = json_member(label, "name");
            if (name != nullptr && name->is_string()) labels.push_back(name->get<std::string>());
        }
    }

    records::Note note;
    note.id = records::new_uuid();
    // Takeouts of 2021 give no creation time: the first edit is the closest to it.
    const auto edited_usec = json_integer(document, "userEditedTimestampUsec");
    const auto created_usec = json_integer(document, "createdTimestampUsec");
    // Microseconds become milliseconds: 1700000000123456 / 1000 gives 1700000000123.
    note.created = created_usec  ? *created_usec / 1000
                   : edited_usec ? *edited_usec / 1000
                                 : records::now_millis();
    // Being archived outweighs the labels, which still go to append_tags.
    note.folder = json_true(document, "isArchived") ? "Archives" : labels.empty() ? "" : labels.front();
    note.title = json_text(document, "title");
    note.body = append_tags(analysis::trim(body), labels);
    note.modified = edited_usec ? *edited_usec / 1000 : note.created;
    note.pinned = json_true(document, "isPinned");
    note.source = "keep:" + file.name;
    tidy_note_text(note);
    // Pictures, drawings and recordings.
    if (const auto* attachments = json_array(document, "attachments"))
        report.attachments_left_out += attachments->size();
    return sink(std::move(note));
}

} // namespace tesmora::import
