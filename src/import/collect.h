#pragma once
// Gathering the candidate files of an import: a folder walked recursively (zip archives in it
// expanded, and zip archives in those), a zip archive, or a single file. Every candidate is read whole,
// except Evernote exports: those are checked (a regular file within the budget) and left to be read as a
// stream.

#include "error/result.h"
#include "import/import_file.h"
#include "import/read_budget.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::import {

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

// Opens a candidate left unread, piece by piece within the budget.
Result<ReadSome> open_streamed(const StreamedFile& file, ReadBudget& budget);

// Whether a candidate of this name is left unread at collection: an Evernote export (".enex").
bool is_streamed_name(std::string_view name);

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

// Whether an entry of an archive is an archive to read in turn: the extension "zip" (any case),
// no hidden component, nothing under "__MACOSX".
bool is_archive_name(std::string_view name);

} // namespace tesmora::import
