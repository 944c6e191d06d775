#pragma once
// The tools over whole notes: list, search, read, create, edit, move to the trash.

#include "error/result.h"
#include "mcp/json.h"

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::mcp {

class ToolArgs;

Result<Json> lister_notes(store::Store& store, ToolArgs& args);
Result<Json> chercher_notes(store::Store& store, ToolArgs& args);
Result<Json> lire_note(store::Store& store, ToolArgs& args);
Result<Json> creer_note(store::Store& store, ToolArgs& args);
Result<Json> modifier_note(store::Store& store, ToolArgs& args);
Result<Json> supprimer_note(store::Store& store, ToolArgs& args);

} // namespace tesmora::mcp
