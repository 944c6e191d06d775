#pragma once
// The rows of the timeline: the notes newest first under a heading per month, the first note of
// each local day carrying that day; and the hash by which a render sees that they must be built again.

#include "records/listed_note.h"
#include "ui/lists/view_state.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tesmora::ui::timeline {

// Hash of the notes in timeline order: each id's bytes, one 0xFF byte, then the modified time as
// eight little-endian bytes (SipHash-1-3, keys zero).
uint64_t timeline_hash(const std::vector<records::ListedNote>& notes, const std::vector<std::size_t>& order);

// Month and Note rows for the notes taken in `order` (positions into `notes`).
std::vector<lists::TimelineRow> build_timeline_rows(const std::vector<records::ListedNote>& notes,
                                                    const std::vector<std::size_t>& order);

// The notes in timeline order (positions into `notes`: newest modified first, the list's order
// among equal times) and their hash.
struct TimelineOrder
{
    std::vector<std::size_t> positions;
    uint64_t hash = 0;
};
TimelineOrder timeline_order(const std::vector<records::ListedNote>& notes);

// The local calendar date of an instant (milliseconds since the epoch, UTC), as days since
// 1970-01-01; instants out of the calendar's range count as the epoch.
int64_t local_day(int64_t millis);
std::chrono::year_month_day day_date(int64_t day);

// "janvier 2026" / "January 2026".
std::string month_label(int32_t year, uint32_t month);
// The month chip's text: "Jan" ... "Dec", or "janv." ... "déc.".
std::string month_chip_label(uint32_t month);

} // namespace tesmora::ui::timeline
