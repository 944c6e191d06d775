#pragma once
// The store's revision counter (the meta row "rev"), read as the writers that advance it read it.

#include "error/result.h"

#include <cstdint>

namespace tesmora::store {

class Connection;

// The last revision handed out; a counter that is missing or does not read as a number is 0.
Result<int64_t> revision_counter(Connection& conn);

} // namespace tesmora::store
