#pragma once
// What every importer does to the text of a note it built, whatever the format wrote.

#include <string>

namespace tesmora::records {
struct Note;
} // namespace tesmora::records

namespace tesmora::import {

// "\r\n" and a lone "\r" become "\n".
void unify_line_ends(std::string& text);

// Line ends become "\n" in the title and the body, and the title loses its surrounding white
// space.
void tidy_note_text(records::Note& note);

} // namespace tesmora::import
