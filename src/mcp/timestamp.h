#pragma once

#include <cstdint>
#include <string>

namespace tesmora::mcp {

// Milliseconds since the epoch as RFC 3339 in UTC: "2025-03-04T05:06:07+00:00", with ".123" before
// the offset only when the milliseconds are not zero. Times before 1970 count their milliseconds
// forward from the earlier whole second. Outside the years 0000 to 9999 the text is empty.
std::string timestamp_text(int64_t millis);

} // namespace tesmora::mcp
