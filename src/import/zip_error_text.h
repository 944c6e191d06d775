#pragma once
// The text libzip gives for what went wrong, as the archive reader and writer pass it on.

#include <string>

struct zip_error;

namespace tesmora::import {

// The text of a libzip error code (what zip_open reports).
std::string zip_code_text(int code);
// The text of a filled libzip error, which it then frees.
std::string zip_error_text(zip_error& error);

} // namespace tesmora::import
