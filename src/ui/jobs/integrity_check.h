#pragma once
// The check of the database that the window runs at its start, away from the UI thread, on a
// read-only connection of its own.

#include "error/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tesmora::ui::jobs {

// What is wrong with the database of the data folder `dir`, one problem a line; none when it reads
// whole. An error when it cannot be opened at all.
Result<std::vector<std::string>> quick_check(const std::filesystem::path& dir);

} // namespace tesmora::ui::jobs
