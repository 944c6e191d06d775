#pragma once
// The changes a device offers a peer, cut into bounded batches of encrypted records, and the
// application of the records a peer sends. The same batches serve the server's `changes` route and
// the client's push; the newer copy of a note or image wins (ties of notes: see note_merge.h;
// ties of images keep the local one).

#include "error/result.h"
#include "records/exchanged_records.h"
#include "sync/note_merge.h"
#include "sync/sync_code.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::sync {

inline constexpr std::size_t batch_max_records = 200;
// A batch stops once its blobs pass this many bytes; the record that crossed it is included, so
// that one large picture still travels, alone.
inline constexpr std::size_t batch_max_blob_bytes = 8 * 1024 * 1024;

struct ChangeBatch
{
    std::vector<records::Record> records; // ascending rev
    bool more = false;                    // ask again from the last record's rev
    // For each record, the note version it carries (none for an image): once the peer has it,
    // keep_sent keeps that it was exchanged.
    std::vector<std::optional<SentNote>> notes;
};

// The changes with a revision above `since`: notes in every state and deleted images included, so
// that deletions travel. Pictures are read one at a time while the batch is built, so a batch never
// holds more pictures than it sends. The notes and the images are read in one read transaction, so
// the batch is of one moment; `between_reads`, when given, runs between the two reads (a test
// writes there).
Result<ChangeBatch> collect_changes_since(store::Store& store, const SyncCode& code, int64_t since,
                                          const std::function<void()>& between_reads = {});

struct AppliedRecords
{
    // Records written to the store.
    std::size_t written = 0;
    // Records that decrypted but cannot be applied (a payload that does not read, a note above
    // the size limit, a picture that does not decode, an image id that is not UUID text): skipped
    // for good, and named by the short digest of their plain text so that the skip can be shown.
    std::vector<std::string> unusable;
    // Why each of `unusable` was skipped, in the same order (a note above the size limit: the
    // limit's message).
    std::vector<std::string> reasons;
    // The highest revision among the records that decrypted under the code. Only these may move a
    // pull cursor: a host without the code cannot make this device skip a peer's changes.
    std::optional<int64_t> last_genuine_rev;
    // The short digest of the plain text of the record at last_genuine_rev: asked for again, a
    // record that differs tells that the peer's history changed (restored from a backup).
    std::string last_genuine_digest;
};

// A record in its JSON form {"rev":…,"blob":"…"}, written directly: the blob is Base64 and needs no
// escaping, and batches carry megabytes of it.
std::string record_json(const records::Record& record);

// The records are applied in one write transaction, each note and image read, compared and
// written inside it. Records that do not decrypt are skipped. A store or file error stops the list
// at that record (those before stay applied) and is returned.
Result<AppliedRecords> apply_records(store::Store& store, const SyncCode& code,
                                     const std::vector<records::Record>& records);

} // namespace tesmora::sync
