#pragma once
// Random identifiers for notes, images and devices.

#include <string>
#include <string_view>

namespace tesmora::records {

// A random UUID version 4 in its 36-character lower-case hyphenated text form, from the operating
// system's random source.
std::string new_uuid();

// True when `id` is the 36-character lower-case hyphenated text form of a UUID: the only ids that
// may become file names.
bool is_uuid_text(std::string_view id);

} // namespace tesmora::records
