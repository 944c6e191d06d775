#pragma once
// The tables of tesmora.db and the migrations that bring an older database up to date.

#include "error/result.h"

namespace tesmora::store {

class Connection;

// Creates what is missing (tables and indexes), then adds the columns that later versions
// introduced, in one write transaction taken only when something is missing. Runs on every open;
// there is no schema version. Any failure is an error, a failing migration included.
Result<void> apply_schema(Connection& conn);

} // namespace tesmora::store
