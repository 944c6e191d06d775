#pragma once
// The rows of the notes list made ahead of showing them: for the notes at some positions of the
// root view's notes, their ids (the shared list the rows read), the positions, and whether each row
// shows its meta line. Tens of thousands of rows take longer to make than a frame lasts, so a long
// list is made a part at a time while its search goes on, and then shown at once.

#include "records/listed_note.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tesmora::ui::notes {

// Whether the row of a note shows its meta line (a folder, or task lines).
bool shows_meta(const records::ListedNote& note);

struct NoteRows
{
    std::shared_ptr<std::vector<std::string>> ids = std::make_shared<std::vector<std::string>>();
    std::vector<std::size_t> positions;
    std::vector<bool> meta;

    std::size_t size() const { return positions.size(); }
    // Adds the rows of the notes at `positions` of `notes`, in order, until all are added or the
    // clock reached `until`; returns how many were added.
    std::size_t
    add(const std::vector<records::ListedNote>& notes, std::span<const std::size_t> positions,
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
    // A copy of the first `count` rows, in a list of ids of its own.
    NoteRows head(std::size_t count) const;
};

} // namespace tesmora::ui::notes
