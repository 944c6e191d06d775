#include "mcp/live_note.h"

#include "store/store.h"

namespace tesmora::mcp {

Result<store::Note> load_live_note(const store::Store& store, const std::string& id)
{
    auto note = store.get_note(id);
    if (!note) return std::unexpected(note.error());
    if (!*note || (*note)->deleted || (*note)->purged) return fail("note introuvable : " + id);
    return std::move(**note);
}

} // namespace tesmora::mcp
