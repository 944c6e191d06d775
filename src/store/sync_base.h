#pragma once
// What sync last exchanged of a note with peers, kept only for notes whose history needs it: the
// version exchanged last while the note has changed since (a trigger keeps its text and
// `modified` at the first change), and the short digests of versions exchanged before it, newest
// first. A note without a row has
// been exchanged as it stands, or never. Rows never leave this device; the digests and the kept
// text travel inside the note's records (records/exchanged_records.h).

#include "store/import_base.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesmora::store {

struct SyncBase
{
    // The text last exchanged when the note changed since; none when the note holds it.
    std::optional<NoteText> text;
    // The `modified` of that version.
    int64_t modified = 0;
    // Digests of the versions exchanged before it, newest first.
    std::vector<std::string> older;
};

} // namespace tesmora::store
