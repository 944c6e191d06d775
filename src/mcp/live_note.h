#pragma once

#include "error/result.h"
#include "records/records.h"

#include <string>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::mcp {

// The live note with that id; a missing, trashed or purged one fails with "note introuvable : {}"
// holding the id as the caller gave it.
Result<records::Note> load_live_note(const store::Store& store, const std::string& id);

// Fails with note_too_large_message when the title and body together are larger than a note may
// be: checked before a tool writes the note it made or changed.
Result<void> check_note_size(const records::Note& note);

} // namespace tesmora::mcp
