#pragma once
// Where every note read from another application's export ends: recognised by its source key, it
// is inserted, rewritten or left alone, so that importing the same data again adds no duplicate.

#include "error/result.h"

#include <functional>

namespace tesmora::store {
class Store;
struct Note;
} // namespace tesmora::store

namespace tesmora::import {

struct ImportReport;

// Inserts, rewrites or skips the note and counts that in the report. The note's id is used only
// when it is new; a rewritten note keeps the stored id and password answers.
Result<void> import_note(store::Store& store, store::Note note, ImportReport& report);

// The readers of the formats hand each note they build to a sink: import_note in an import, a
// collector in tests.
using NoteSink = std::function<Result<void>(store::Note)>;

// A sink that passes every note to import_note with this store and report.
NoteSink import_note_sink(store::Store& store, ImportReport& report);

} // namespace tesmora::import
