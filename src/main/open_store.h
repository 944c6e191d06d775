#pragma once
// The store of the data directory as the sub-commands open it.

#include "error/result.h"
#include "store/store.h"

namespace tesmora::main {

// For a sub-command that writes; the error says when the data folder is read-only.
Result<store::Store> open_store_to_write();

// For a sub-command that only reads: an existing database is opened read-only, so that a data
// folder that cannot be written can still be read; a missing one is created as for a write.
Result<store::Store> open_store_to_read();

} // namespace tesmora::main
