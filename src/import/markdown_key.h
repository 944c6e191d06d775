#pragma once
// The keys of the notes of Markdown files, which tell on every import which stored note a file is.
//
// A file found in a place (a folder, a zip archive, or the folder of a file named directly) is
// keyed "md:~{folder id}/{name}": its name inside that place and the id of the folder it belongs
// to. No path of the disk is in the key, so it tells nothing of the place and survives a move.
// A file's folder is found in this order:
// - the nearest place around the file that this store already took an id for (the same place is
//   the same folder, as with the whole path; a file or a folder imported from inside an imported
//   folder, or a folder around one, is keyed as a file of that folder);
// - else, at the first import from the place the import found it in: the id of a folder the store
//   holds whose notes most of the place's files are, file for file (same name, and the same title,
//   body and folder as the note, or as its last import gave, whatever was done to the note since):
//   the same folder moved or renamed, or imported on another device. Not when another place of
//   that folder still holds those files: the place is then a copy, another folder;
// - else a new random id: another folder, even one holding the same names.
// The ids this store took for places are its own settings, never exported nor sent.
// Notes of earlier keys are taken over: "md:{path of the file}" (the whole place in the key) when
// the place is this file's, or when its folder is chosen as above; "md:{name}" only when the note is
// exactly what the file gives, since any file of that name may have made it.

#include "error/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::records {
struct Note;
} // namespace tesmora::records

namespace tesmora::import {

struct ImportFile;

// The key of a file of the folder of that id.
std::string markdown_key(std::string_view folder_id, std::string_view name);

// A key of that form read back: the folder's id and the file's name in it.
struct FolderKey
{
    std::string_view folder_id;
    std::string_view name;
};
std::optional<FolderKey> split_folder_key(std::string_view source);

// The places this store took the folder id for.
Result<std::vector<std::string>> markdown_places(const store::Store& store, std::string_view folder_id);

// The place a file was found in: its location less the components of its name; none for a file
// with no place.
std::optional<std::string> markdown_place(const ImportFile& file);

// The folder id this store took for the place, if any.
std::optional<std::string> markdown_folder_of_place(const store::Store& store, std::string_view place);

// Gives the note of `file` (made by markdown_note) its key, choosing the folder's id on the first
// file of a place (from `files`, every file of the import) and taking over the notes of earlier keys.
Result<void> key_markdown_note(store::Store& store, const ImportFile& file,
                               const std::vector<ImportFile>& files, records::Note& note);

} // namespace tesmora::import
