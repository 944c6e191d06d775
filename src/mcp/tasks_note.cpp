#include "mcp/tasks_note.h"

#include "store/store.h"

#include <algorithm>

namespace tesmora::mcp {

void move_modified_forward(store::Note& note)
{
    note.modified = std::max(store::now_millis(), note.modified + 1);
}

Result<store::Note> find_or_create_tasks_note(store::Store& store)
{
    auto notes = store.live_notes();
    if (!notes) return std::unexpected(notes.error());
    for (auto& note : *notes) {
        if (note.title == tasks_note_title) return std::move(note);
    }
    auto note = store::Note::create(tasks_note_title, "", "");
    move_modified_forward(note);
    if (auto written = store.put_note(note); !written) return std::unexpected(written.error());
    return note;
}

} // namespace tesmora::mcp
