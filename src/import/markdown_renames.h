#pragma once
// Files renamed or moved inside an imported folder. A file whose key has no note yet takes over
// the note of a file of the same folder that is gone from every place of that folder, when that
// note's text (as its last import gave it) is this file's: the note follows its file instead of
// staying beside a new one.

#include "error/result.h"
#include "store/import_base.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::import {

struct ImportFile;

class RenamedFiles
{
public:
    // `files`: every file of the import.
    explicit RenamedFiles(const std::vector<ImportFile>& files);

    // Gives `note` (keyed already) the stored note of a file that was renamed to this one, if any.
    Result<void> follow(store::Store& store, const records::Note& note);

private:
    // The notes of the folder whose files are gone, read once per folder and import.
    Result<std::vector<store::ImportedNote>*> gone_files_of(store::Store& store,
                                                            const std::string& folder_id);

    std::set<std::string, std::less<>> locations_;
    std::map<std::string, std::vector<store::ImportedNote>, std::less<>> gone_;
};

} // namespace tesmora::import
