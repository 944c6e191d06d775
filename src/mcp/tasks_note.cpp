/*
 * Finds the note that takes tasks given without a note, or creates it on first need, and supplies
 * the modification time that such writes carry.
 */
#include "mcp/tasks_note.h"

#include "analysis/unicode.h"
#include "store/store.h"

#include <algorithm>

namespace tesmora::mcp {

void move_modified_forward(records::Note& note)
{
    // With the clock at 4000 and the note at 5000, this gives 5001: a clock set back cannot make
    // the time go backwards.
    note.modified = std::max(records::now_millis(), note.modified + 1);
}

Result<records::Note> find_or_create_tasks_note(store::Store& store)
{
    // Its title, lower-cased, is what the search index looks for; the title itself decides.
    store::LiveNoteQuery query;
    query.text = analysis::to_lower(tasks_note_title);
    // Compares exactly, so "tâches" is not taken.
    query.keep = [](std::string_view title, std::string_view) { return title == tasks_note_title; };
    query.limit = 1;
    auto found = store.find_live_notes(query);
    if (!found) return std::unexpected(found.error());
    if (!found->empty()) return std::move(found->front());
    auto note = records::Note::create(tasks_note_title, "", "");
    move_modified_forward(note);
    if (auto written = store.put_note(note); !written) return std::unexpected(written.error());
    return note;
}

} // namespace tesmora::mcp
