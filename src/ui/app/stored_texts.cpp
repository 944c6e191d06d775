// What the lists keep no more: the notes' bodies. A screen that shows a body, and a search that
// tests one, reads it from the store as it is now; the lists catch up with later writes at the
// next reload.
#include "ui/app/tesmora.h"

#include <algorithm>

namespace tesmora::ui::app {

const records::ListedNote* Tesmora::listed(std::string_view id) const
{
    const auto found =
        std::find_if(notes.begin(), notes.end(), [&](const records::ListedNote& n) { return n.id == id; });
    return found == notes.end() ? nullptr : &*found;
}

std::optional<records::Note> Tesmora::stored_note(std::string_view id) const
{
    auto found = store.get_note(id);
    if (!found || !*found || (*found)->purged) return std::nullopt;
    return std::move(*found);
}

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

std::optional<std::vector<bool>>
Tesmora::notes_holding(std::string_view query, std::span<const records::ListedNote* const> asked) const
{
    std::vector<store::NoteRef> refs;
    refs.reserve(asked.size());
    for (const records::ListedNote* note : asked)
        refs.push_back(store::NoteRef{note->rowid, note->id});
    auto holding = store.notes_holding(query, refs);
    if (!holding) return std::nullopt;
    return std::move(*holding);
}

} // namespace tesmora::ui::app
