#pragma once
// Gathering the candidate files of an import: a folder walked recursively (zip archives in it
// expanded), a zip archive, or a single file. Every candidate is read whole.

#include "error/result.h"
#include "import/import_file.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::import {

class ReadBudget;

// The candidates, and the archive entries that could not be read for themselves (damaged,
// encrypted): each of those is one "{entry name}: {error}" line and the other entries are still
// collected. Anything else that cannot be read (a file of a folder, an archive as a whole, a read
// past the budget) ends the collection with its error.
struct CollectedFiles
{
    std::vector<ImportFile> files;
    std::vector<std::string> errors;
};

Result<CollectedFiles> collect_import_files(const std::filesystem::path& path, ReadBudget& budget);

// Whether a file found in a folder or an archive is a candidate: no hidden component, nothing
// under "__MACOSX", and one of the extensions md, markdown, txt, json, enex (any case).
bool is_importable_name(std::string_view name);

// Removes the files of "Items" folders (keeps the order of the others).
void drop_items_folder_files(std::vector<ImportFile>& files);
bool is_outside_items_folder(std::string_view name);

// The text after the last '.' of the name, lower-cased (ASCII); none without a '.'.
std::optional<std::string> lower_extension(std::string_view name);

// Whether a path's extension is "zip" in any letter case.
bool has_zip_extension(const std::filesystem::path& path);

} // namespace tesmora::import
