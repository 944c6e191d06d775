#pragma once
// The tools over whole notes: list, search, read, create, edit, move to the trash.

#include "error/result.h"
#include "mcp/json.h"

#include <string>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::mcp {

class SearchCache;
class ToolArgs;

Result<Json> lister_notes(store::Store& store, ToolArgs& args);
Result<Json> chercher_notes(store::Store& store, ToolArgs& args);
// The pretty text of chercher_notes's value, each note's summary taken from `cache` when it holds
// the note's revision, else made and kept there.
Result<std::string> chercher_notes_text(store::Store& store, SearchCache& cache, ToolArgs& args);
Result<Json> lire_note(store::Store& store, ToolArgs& args);
Result<Json> creer_note(store::Store& store, ToolArgs& args);
Result<Json> modifier_note(store::Store& store, ToolArgs& args);
Result<Json> supprimer_note(store::Store& store, ToolArgs& args);

} // namespace tesmora::mcp
