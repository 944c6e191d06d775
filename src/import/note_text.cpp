/*
 * Rewrites a note's title and body in place: line ends first, then the white space round the
 * title; the body's own outer white space stays.
 */
#include "import/note_text.h"

#include "analysis/unicode.h"
#include "records/records.h"

#include <string>

namespace tesmora::import {

void unify_line_ends(std::string& text)
{
    if (text.find('\r') == std::string::npos) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Before "\n" a "\r" is dropped, since the "\n" is copied next: "a\r\nb\rc" becomes
        // "a\nb\nc".
        if (text[i] != '\r') {
            text[kept++] = text[i];
        } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
            text[kept++] = '\n';
        }
    }
    text.resize(kept);
}

void tidy_note_text(records::Note& note)
{
    unify_line_ends(note.body);
    unify_line_ends(note.title);
    if (const std::string_view trimmed = analysis::trim(note.title); trimmed.size() != note.title.size())
        note.title = std::string(trimmed);
}

} // namespace tesmora::import
