// What the lists keep no more: the notes' bodies. A screen that shows a body, and a search that
// tests one, reads it from the store as it is now; the lists catch up with later writes at the
// next reload.
#include "ui/app/tesmora.h"

namespace tesmora::ui::app {

void Tesmora::read_open_record()
{
    if (!editing.open_note_id) {
        open_record_.reset();
        return;
    }
    // A read that fails keeps what was read last; a note gone from the store is no longer open.
    auto found = store.get_note(*editing.open_note_id);
    if (!found) return;
    if (!*found || (*found)->purged)
        open_record_.reset();
    else
        open_record_ = std::move(**found);
}

} // namespace tesmora::ui::app
