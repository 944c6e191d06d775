#pragma once
// What an export document must hold before any of it is applied: ids that are UUID text (an image
// id names files; a note id is the note's key on every device) and times the store can hold and
// show. A time in the future is kept: a backup made on a device whose clock ran ahead restores
// as it is, and the next edit of such a note moves its time on from there.

#include "error/result.h"

#include <cstddef>
#include <cstdint>

namespace tesmora::records {
struct ImageInfo;
struct Note;
} // namespace tesmora::records

namespace tesmora::import {

// The times of the four-digit years, in milliseconds: 0001-01-01T00:00:00Z...
inline constexpr int64_t earliest_export_time = -62'135'596'800'000;
// ...to 9999-12-31T23:59:59.999Z. A time in a signed 64-bit count beyond them has no date to show.
inline constexpr int64_t latest_export_time = 253'402'300'799'999;

// The fault of a document's note or image, named by its place among the document's notes or images
// (counted from 0).
Result<void> check_export_note(std::size_t index, const records::Note& note);
Result<void> check_export_image(std::size_t index, const records::ImageInfo& image);

} // namespace tesmora::import
