/*
 * Makes list rows in step: each note adds one id, one position and one meta flag, so index i names
 * the same row in all three containers. A caller can fill them over several calls, passing the
 * positions still to do.
 */
#include "ui/notes/note_rows.h"

#include <algorithm>

namespace tesmora::ui::notes {

bool shows_meta(const records::ListedNote& note)
{
    return !note.folder.empty() || !note.tasks.empty();
}

std::size_t NoteRows::add(const std::vector<records::ListedNote>& notes, std::span<const std::size_t> more,
                          std::chrono::steady_clock::time_point until)
{
    // The clock is read every few hundred rows: a row costs far less than reading it.
    constexpr std::size_t between_clock_reads = 256;
    std::size_t added = 0;
    while (added < more.size()) {
        const std::size_t part = std::min(between_clock_reads, more.size() - added);
        for (std::size_t position : more.subspan(added, part)) {
            const records::ListedNote& note = notes[position];
            ids->push_back(note.id);
            positions.push_back(position);
            meta.push_back(shows_meta(note));
        }
        added += part;
        // At least one part is added before the deadline counts: with 600 positions and `until`
        // already past, the call returns 256 and the caller goes on from there.
        if (added < more.size() && std::chrono::steady_clock::now() >= until) break;
    }
    return added;
}

NoteRows NoteRows::head(std::size_t count) const
{
    count = std::min(count, size());
    NoteRows out;
    out.ids->assign(ids->begin(), ids->begin() + static_cast<std::ptrdiff_t>(count));
    out.positions.assign(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(count));
    out.meta.assign(meta.begin(), meta.begin() + static_cast<std::ptrdiff_t>(count));
    return out;
}

} // namespace tesmora::ui::notes
