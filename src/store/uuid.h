#pragma once
// Random identifiers for notes, images and devices.

#include <string>

namespace tesmora::store {

// A random UUID version 4 in its 36-character lower-case hyphenated text form, from the operating
// system's random source.
std::string new_uuid();

} // namespace tesmora::store
