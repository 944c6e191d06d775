#pragma once
// Whole-file reads and writes of the picture files.

#include "error/result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tesmora::store {

Result<std::string> read_whole_file(const std::filesystem::path& path);
// Replaces the file's content with the bytes; the file is left readable by its owner only.
Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes);

} // namespace tesmora::store
