#pragma once
// The note that receives tasks added without a note: the live note titled "Tâches".

#include "error/result.h"
#include "records/records.h"

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::mcp {

inline constexpr const char* tasks_note_title = "Tâches";

// The most recently modified live note whose title is exactly "Tâches"; when there is none, a new
// empty one, written to the store.
Result<records::Note> find_or_create_tasks_note(store::Store& store);

// Gives the note a modification time later than its current one (now, or one millisecond more), for
// writes that go through Store::put_note.
void move_modified_forward(records::Note& note);

} // namespace tesmora::mcp
