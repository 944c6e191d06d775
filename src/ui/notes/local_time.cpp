/*
 * Turns millisecond instants into local calendar fields and text; format_local() relies on
 * local_time() for its range check and epoch fallback.
 */
#include "ui/notes/local_time.h"

#include <array>

namespace tesmora::ui::notes {

namespace {

// The calendar reaches years -262143 to 262142; later or earlier instants count as the epoch.
constexpr int64_t FIRST_SECOND = -8334632851200;
constexpr int64_t LAST_SECOND = 8210298412799;

int64_t floor_seconds(int64_t millis)
{
    int64_t seconds = millis / 1000;
    // Division truncates toward zero, so negative instants need a step down: -1500 gives -1, then
    // -2.
    if (millis % 1000 < 0) --seconds;
    return seconds;
}

} // namespace

std::tm local_time(int64_t millis)
{
    int64_t seconds = floor_seconds(millis);
    if (seconds < FIRST_SECOND || seconds > LAST_SECOND) seconds = 0;
    std::tm out{};
    const auto t = static_cast<std::time_t>(seconds);
    if (!localtime_r(&t, &out)) {
        const std::time_t epoch = 0;
        localtime_r(&epoch, &out);
    }
    return out;
}

bool same_local_day(const std::tm& a, const std::tm& b)
{
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday;
}

std::string format_local(int64_t millis, const char* format)
{
    const std::tm tm = local_time(millis);
    std::array<char, 128> buffer{};
    // strftime returns 0 when the text and its terminator exceed 128 bytes, and the result is then
    // an empty string.
    const std::size_t n = std::strftime(buffer.data(), buffer.size(), format, &tm);
    return std::string(buffer.data(), n);
}

} // namespace tesmora::ui::notes
