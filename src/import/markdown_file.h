#pragma once
// Markdown and plain-text files: one file, one note. The title comes from the front matter or the
// file name, the folder from the file's path, hashtags from the front matter's tags; the front
// matter's times and pin, when it has them, stand in for the file's.

#include "error/result.h"
#include "import/import_note.h"

#include <string>
#include <string_view>
#include <vector>

namespace tesmora::records {
struct Note;
} // namespace tesmora::records

namespace tesmora::import {

struct ImportFile;
struct ImportReport;

// Adds "Markdown" to the report and hands the file's note to the sink.
Result<void> import_markdown_file(const ImportFile& file, ImportReport& report, const NoteSink& sink);

// The note of one file (a new id; the front matter's times, else the file's, else now).
records::Note markdown_note(const ImportFile& file);

// The key of a file's note as far as the file alone tells: "md:" and its name. The note of a file
// found in a place gets the key of its folder from key_markdown_note (import/markdown_key.h).
std::string markdown_source(const ImportFile& file);

// A name without a trailing " " and 32 hexadecimal digits, as some applications add to file names.
std::string_view strip_id_suffix(std::string_view name);

// The directory part of a name as a folder path: components without id suffixes, empty ones dropped.
std::string clean_path_components(std::string_view directory);

// Appends the non-empty items of a comma-separated tags value (brackets already removed).
void collect_front_matter_tags(std::string_view value, std::vector<std::string>& tags);

} // namespace tesmora::import
