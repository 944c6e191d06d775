#pragma once
// The clock of the records: times are milliseconds since the Unix epoch, UTC.

#include <cstdint>

namespace tesmora::store {

// Milliseconds since the Unix epoch, UTC.
int64_t now_millis();

} // namespace tesmora::store
