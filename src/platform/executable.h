#pragma once
// Where the running executable lives: what other programs are told to start to reach this one.

#include "error/result.h"

#include <filesystem>
#include <string>

namespace tesmora::platform {

// The absolute path of the running executable; an error when the system cannot tell it.
Result<std::filesystem::path> current_exe_path();

// The same path as UTF-8 text, byte sequences that are not UTF-8 replaced by U+FFFD.
Result<std::string> current_exe_text();

} // namespace tesmora::platform
