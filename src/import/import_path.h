#pragma once
// Importing one path the user names: a file, a folder or a zip archive. The application's own
// export is recognised first; anything else is collected file by file and each file handed to the
// importer of its format, its notes written in batches. One failing file becomes an error line of
// the report.

#include "error/result.h"
#include "import/import_report.h"
#include "import/read_budget.h"

#include <filesystem>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::import {

// The error is for the path as a whole (unreadable, damaged archive, nothing importable, a batch
// of notes the store could not write); the batches stored before it stay stored. A file, an
// archive entry or a note that fails alone is a line of the report's errors.
Result<ImportReport> import_path(store::Store& store, const std::filesystem::path& path,
                                 const ReadLimits& limits = {});

} // namespace tesmora::import
