#pragma once
// The tools over task lines and over counts of all live notes.

#include "error/result.h"
#include "mcp/json.h"

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::mcp {

class ToolArgs;

Result<Json> lister_taches(store::Store& store, ToolArgs& args);
Result<Json> cocher_tache(store::Store& store, ToolArgs& args);
Result<Json> ajouter_tache(store::Store& store, ToolArgs& args);

} // namespace tesmora::mcp
