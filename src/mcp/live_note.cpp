/*
 * Loads a note that a tool may work on and checks its size before it is written.
 */
#include "mcp/live_note.h"

#include "records/note_limits.h"
#include "store/store.h"

namespace tesmora::mcp {

Result<records::Note> load_live_note(const store::Store& store, const std::string& id)
{
    auto note = store.get_note(id);
    if (!note) return std::unexpected(note.error());
    // The three cases share one message, so the caller cannot tell a trashed note from an unknown
    // id.
    if (!*note || (*note)->deleted || (*note)->purged) return fail("note introuvable : " + id);
    return std::move(**note);
}

} // namespace tesmora::mcp

namespace tesmora::mcp {

Result<void> check_note_size(const records::Note& note)
{
    // Bytes, not characters: "é" counts for two.
    const std::size_t bytes = note.title.size() + note.body.size();
    if (bytes > records::max_note_bytes) return fail(records::note_too_large_message(bytes));
    return {};
}

} // namespace tesmora::mcp
