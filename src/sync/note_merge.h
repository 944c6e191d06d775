#pragma once
// How a device takes a note a peer sent.
//
// Records of peers that keep the versions a note grew from (its lineage, records/exchanged_records.h)
// are taken by that history: a version that grew from the local one replaces it, one the local
// version grew from changes nothing, and two versions that both moved since a version they share
// are merged by lines against it (sync/text_merge.h). Where both changed the same lines, the newer
// version's lines stand and the older version is kept as a conflict copy. The flags (trash, pin)
// and the other fields are those of the newer version, whichever text stands, so that a trash
// that arrives over an edit the trashing device never saw keeps the edited text. Every device
// given the same two versions makes the same note and the same copy. When no shared version is
// known, the newer version wins and the other is kept as a conflict copy unless the winner holds
// all of its lines.
//
// Records without a lineage (older peers) are taken by time alone: the copy modified later wins.
// Two copies with the same `modified` (edits made on devices whose clock ran ahead give that) are
// told apart the same way on every device: the copy whose SHA-256 digest is larger wins; the
// other's text, when it differs, stays as a conflict copy. A purged note is always taken by time.
//
// A conflict copy is a note of its own whose id every device derives alike from the lost version,
// so that the copies made on two devices are one note.

#include "error/result.h"
#include "records/exchanged_records.h"
#include "records/records.h"
#include "store/import_base.h"

#include <span>
#include <string>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::sync {

// Put after the title of a conflict copy.
inline constexpr std::string_view conflict_copy_suffix = " (conflit / conflict)";

// At most this many digests travel in a lineage and are kept for a note.
inline constexpr std::size_t max_lineage = 16;

// True when `incoming` replaces `local` of the same id by time (the newer one, ties by digest).
bool received_note_wins(const records::Note& incoming, const records::Note& local);

// The conflict copy of `loser`, which lost to another copy of its note: the same text under its
// own id, titled so that the user finds it (its display title, confirmed passwords masked), with no
// import source.
records::Note conflict_copy(const records::Note& loser);

// Takes `incoming` under the rules above, reading and writing in one write transaction. True when
// the store changed (the note, its conflict copy, or both).
Result<bool> merge_received_note(store::Store& store, const records::Payload::Note& incoming);

// Keeps the lineage of a received note just written as it came (one this device did not hold).
Result<void> keep_received_history(store::Store& store, const records::Payload::Note& received);

// The note as it travels: with its lineage and, when it changed since, the text last exchanged.
Result<records::Payload::Note> note_to_send(const store::Store& store, const records::Note& note);

// A note version that went to a peer.
struct SentNote
{
    std::string id;
    store::NoteText text;
    int64_t modified = 0;
};

// Keeps that these versions were exchanged: what grows from them next merges against them.
Result<void> keep_sent(store::Store& store, std::span<const SentNote> sent);

} // namespace tesmora::sync
