#pragma once
// The tools that count over all live notes: hashtags, folders, words and tasks.

#include "error/result.h"
#include "mcp/json.h"

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::mcp {

Result<Json> lister_hashtags(store::Store& store);
Result<Json> lister_dossiers(store::Store& store);
Result<Json> statistiques(store::Store& store);

} // namespace tesmora::mcp
