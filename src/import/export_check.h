#pragma once
// What an export document must hold before any of it is applied: ids that are UUID text (an image
// id names files; a note id is the note's key on every device) and times a calendar holds, none
// in the future, so that no imported copy can win over every later edit.

#include "error/result.h"

#include <cstdint>

namespace tesmora::store {
struct Export;
}

namespace tesmora::import {

// 1900-01-01T00:00:00Z: other applications' notes reach back decades, not centuries.
inline constexpr int64_t earliest_export_time = -2'208'988'800'000;
// A device whose clock runs ahead by up to a day still exports what it holds.
inline constexpr int64_t export_clock_margin = 24 * 60 * 60 * 1000;

// The first fault of the document, named by the note or image it is in; `now` in milliseconds.
Result<void> check_export(const store::Export& document, int64_t now);

} // namespace tesmora::import
