/*
 * Builds new notes in memory and chooses the title to show for a note, falling back on its body
 * when the title is blank.
 */
#include "analysis/titles.h"
#include "analysis/unicode.h"
#include "records/clock.h"
#include "records/records.h"
#include "records/uuid.h"

namespace tesmora::records {

Note Note::create(std::string title, std::string body, std::string folder)
{
    Note note;
    note.id = new_uuid();
    note.title = std::move(title);
    note.body = std::move(body);
    note.folder = std::move(folder);
    note.created = now_millis();
    // Copied instead of reading the clock again, so both times are exactly equal on a new note.
    note.modified = note.created;
    return note;
}

std::string Note::display_title(const Note& note)
{
    std::string_view title = analysis::trim(note.title);
    if (!title.empty()) return std::string(title);
    return analysis::title_from_body(note.body);
}

} // namespace tesmora::records
