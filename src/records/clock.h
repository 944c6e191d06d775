#pragma once
// The clock of the records: times are milliseconds since the Unix epoch, UTC.

#include <cstdint>

namespace tesmora::records {

// Milliseconds since the Unix epoch, UTC.
int64_t now_millis();

} // namespace tesmora::records
