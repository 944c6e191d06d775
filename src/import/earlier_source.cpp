/*
 * Moves a note to a new key in two steps: a cheap lookup that usually ends the call, then a write
 * transaction that repeats the checks before it writes.
 */
#include "import/earlier_source.h"

#include "records/records.h"
#include "store/store.h"

namespace tesmora::import {

Result<void> take_over_source(store::Store& store, const std::string& earlier, const std::string& current)
{
    // Looked up first without the write lock: most imports find nothing to take over.
    auto old = store.note_by_source(earlier);
    if (!old) return fail(old.error());
    if (!*old) return {};
    return store.write_transaction([&]() -> Result<void> {
        auto taken = store.note_by_source(current);
        if (!taken) return fail(taken.error());
        if (*taken) return {};
        // Read again because the note may have been edited, moved or deleted since the unlocked
        // lookup; writing `old` back could undo that.
        auto again = store.note_by_source(earlier);
        if (!again) return fail(again.error());
        if (!*again) return {};
        records::Note moved = std::move(**again);
        moved.source = current;
        return store.put_note(moved);
    });
}

} // namespace tesmora::import
