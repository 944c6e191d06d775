/*
 * Searches outward from the hint, trying the earlier place before the later one at each distance.
 */
#include "ui/notes/note_near.h"

namespace tesmora::ui::notes {

std::optional<std::size_t> note_position_near(const std::vector<records::ListedNote>& notes,
                                              std::string_view id, std::size_t hint, std::size_t reach)
{
    const std::size_t size = notes.size();
    for (std::size_t step = 0; step <= reach; ++step) {
        // Testing hint >= step first keeps the unsigned subtraction from wrapping: hint 2 at step
        // 3 skips this side.
        if (hint >= step && hint - step < size && notes[hint - step].id == id) return hint - step;
        if (step > 0 && hint + step < size && notes[hint + step].id == id) return hint + step;
        if (hint < step && hint + step >= size) break; // no place left on either side
    }
    return std::nullopt;
}

} // namespace tesmora::ui::notes
