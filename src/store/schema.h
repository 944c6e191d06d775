#pragma once
// The tables of tesmora.db and the migrations that bring an older database up to date.

#include "error/result.h"

namespace tesmora::store {

class Connection;

// Creates what is missing (tables and indexes), then adds the columns that later versions
// introduced. Runs on every open; there is no schema version.
Result<void> apply_schema(Connection& conn);

} // namespace tesmora::store
