#pragma once
// Markdown and plain-text files: one file, one note. The title comes from the front matter or the
// file name, the folder from the file's path, hashtags from the front matter's tags.

#include "error/result.h"
#include "import/import_note.h"

#include <string>
#include <string_view>
#include <vector>

namespace tesmora::store {
class Store;
struct Note;
} // namespace tesmora::store

namespace tesmora::import {

struct ImportFile;
struct ImportReport;

// Adds "Markdown" to the report and hands the file's note to the sink.
Result<void> import_markdown_file(const ImportFile& file, ImportReport& report, const NoteSink& sink);

// The note of one file (a new id; the file's time, or now when it has none).
store::Note markdown_note(const ImportFile& file);

// The key of a file's note: "md:" and the file's whole location, so that two files of the same
// name in different places are two notes while the same file imported again is recognised.
std::string markdown_source(const ImportFile& file);

// Notes imported before keys held the location carry "md:" and the relative name only, which
// files in different places could share. Such a note is taken over by this file only when it is
// exactly what the file gives (title, body, folder): its key then becomes the new one and nothing
// else changes. A file whose note differs gets a note of its own, so that no other file's note is
// ever overwritten by a guess.
Result<void> adopt_earlier_markdown_note(store::Store& store, const ImportFile& file,
                                         const store::Note& note);

// A name without a trailing " " and 32 hexadecimal digits, as some applications add to file names.
std::string_view strip_id_suffix(std::string_view name);

// The directory part of a name as a folder path: components without id suffixes, empty ones dropped.
std::string clean_path_components(std::string_view directory);

// Appends the non-empty items of a comma-separated tags value (brackets already removed).
void collect_front_matter_tags(std::string_view value, std::vector<std::string>& tags);

} // namespace tesmora::import
