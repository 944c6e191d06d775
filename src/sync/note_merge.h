#pragma once
// How a device takes a note a peer sent. The copy modified later wins. Two copies with the same
// `modified` (edits made on devices whose clock ran ahead give that) are told apart the same way
// on every device: the copy whose SHA-256 digest is larger wins, so every device keeps that one;
// the other's text, when it differs, stays as a conflict copy, a note of its own whose id every
// device derives alike, so that the copies made on two devices are one note.

#include "error/result.h"
#include "records/records.h"

#include <string>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::sync {

// Put after the title of a conflict copy.
inline constexpr std::string_view conflict_copy_suffix = " (conflit / conflict)";

// True when `incoming` replaces `local` of the same id.
bool received_note_wins(const records::Note& incoming, const records::Note& local);

// The conflict copy of `loser`, which lost to another copy of its note: the same text under its
// own id, titled so that the user finds it (its display title, confirmed passwords masked), with no
// import source.
records::Note conflict_copy(const records::Note& loser);

// Takes `incoming` under the rule above, reading and writing in one write transaction. True when
// the store changed (the note, its conflict copy, or both).
Result<bool> merge_received_note(store::Store& store, const records::Note& incoming);

} // namespace tesmora::sync
