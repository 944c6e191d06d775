#pragma once
// Where the import and export prompts start, and the name the export proposes.

#include <ctime>
#include <filesystem>
#include <string>

namespace tesmora::ui::settings {

// The user's Downloads folder when it exists, else the home folder, else an empty path.
std::filesystem::path export_start_folder();

// The home folder when it exists (not the folder the program was started from), else an empty path.
std::filesystem::path import_start_folder();

// "tesmora-YYYY-MM-DD.zip" with the local date of `when`.
std::string suggested_export_name(std::time_t when);

} // namespace tesmora::ui::settings
