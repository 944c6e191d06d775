#pragma once
// Stored times (milliseconds since the Unix epoch, UTC) as local calendar dates and times.

#include <cstdint>
#include <ctime>
#include <string>

namespace tesmora::ui::notes {

// The local time of the instant; an instant outside the calendar's range counts as the epoch.
std::tm local_time(int64_t millis);

bool same_local_day(const std::tm& a, const std::tm& b);

// strftime of the local time.
std::string format_local(int64_t millis, const char* format);

} // namespace tesmora::ui::notes
