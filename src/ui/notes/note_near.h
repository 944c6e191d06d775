#pragma once
// Finding a note of the root view's notes by its id from where it last stood. A reload that moved
// a few notes shifts the others by as many places, so a list that remembers where each of its
// notes stood finds it again a step or two away, without looking at every note.

#include "records/listed_note.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tesmora::ui::notes {

// How far from its last place a note is looked for before the caller looks everywhere.
inline constexpr std::size_t NEAR_REACH = 64;

// The position of the note with this id, looked for at `hint` first and then ever further from
// it, up to `reach` places either way; none when it is not that close.
std::optional<std::size_t> note_position_near(const std::vector<records::ListedNote>& notes,
                                              std::string_view id, std::size_t hint,
                                              std::size_t reach = NEAR_REACH);

} // namespace tesmora::ui::notes
