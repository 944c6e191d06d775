/*
 * Reads the system's wall clock, so a later call can return less.
 */
#include "records/clock.h"

#include <chrono>

namespace tesmora::records {

int64_t now_millis()
{
    using namespace std::chrono;
    // The cast drops the fraction: 1.9 ms gives 1.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace tesmora::records
