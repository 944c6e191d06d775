#pragma once
// Where every note read from another application's export ends: recognised by its source key, it
// is inserted, rewritten or left alone, so that importing the same data again adds no duplicate.

#include "error/result.h"
#include "records/records.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::import {

struct ImportReport;

// Inserts, rewrites or skips the note and counts that in the report. The note's id is used only
// when it is new; a rewritten note keeps the stored id and password answers.
Result<void> import_note(store::Store& store, store::Note note, ImportReport& report);

// The readers of the formats hand each note they build to a sink: a batch of an import, a
// collector in tests.
using NoteSink = std::function<Result<void>(store::Note)>;

// The notes of one import, written as import_note writes them but many to a write transaction:
// each note's lookup by its key and its write happen inside the transaction of its batch, so two
// imports of the same files at once still find each other's notes, and a batch is stored whole or
// not at all. The report counts a batch's notes once it is stored.
class ImportBatches
{
public:
    // Fewer, larger batches make the search index write fewer, larger segments, and merge less.
    static constexpr std::size_t batch_notes = 2000;
    static constexpr std::size_t batch_bytes = std::size_t{32} << 20;

    // A batch is written once it holds `notes` notes or `bytes` bytes of text.
    ImportBatches(store::Store& store, ImportReport& report, std::size_t notes = batch_notes,
                  std::size_t bytes = batch_bytes);

    // Queues the note, writing the batch it fills. A note larger than a note may be is not written:
    // it is one error line of the report, "{file name}: {title}: {error}". Fails with the store's
    // error when a batch cannot be written; its notes are then all left out.
    Result<void> add(store::Note note, std::string_view file_name);
    // Writes the notes queued so far.
    Result<void> flush();
    // A sink that adds the notes of this file.
    NoteSink sink(std::string file_name);

private:
    store::Store& store_;
    ImportReport& report_;
    std::size_t max_notes_;
    std::size_t max_bytes_;
    std::vector<store::Note> queued_;
    std::size_t queued_bytes_ = 0;
};

} // namespace tesmora::import
