#pragma once
// Where the export prompt starts and the name it proposes.

#include <ctime>
#include <filesystem>
#include <string>

namespace tesmora::ui::settings {

// The user's Downloads folder when it exists, else the home folder, else an empty path.
std::filesystem::path export_start_folder();

// "tesmora-YYYY-MM-DD.zip" with the local date of `when`.
std::string suggested_export_name(std::time_t when);

} // namespace tesmora::ui::settings
