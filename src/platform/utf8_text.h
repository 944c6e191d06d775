#pragma once
// Bytes from the system (file names, other programs' output) turned into the UTF-8 text that the
// rest of the program holds.

#include <string>
#include <string_view>

namespace tesmora::platform {

// The bytes decoded as UTF-8, every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

} // namespace tesmora::platform
