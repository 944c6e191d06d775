#pragma once
// What the rows and cards preview of a note's body, read from the store when a row or card is
// drawn, since the lists do not keep the bodies: the previews of the notes drawn lately are kept,
// each for the version of its note the lists hold.

#include "records/listed_note.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::ui::app {

struct NotePreview
{
    // The length of `words`, in characters.
    static constexpr std::size_t words_chars = 160;

    // The masked body's words joined by one space each, as long as the longest preview of them
    // (the trash's); a shorter preview is the first characters of it (analysis::first_chars).
    std::string words;
    // The card's lines of the masked body.
    std::vector<std::string> card_lines;
};

class NotePreviews
{
public:
    // The previews of the listed note: those kept for this version of it, or read from the store.
    // A note that cannot be read previews nothing, and is read again next time. The reference
    // holds until the next call.
    const NotePreview& of(const store::Store& store, const records::ListedNote& note);
    void clear() { kept_.clear(); }

    // The previews kept at most; past them, the least lately drawn go.
    static constexpr std::size_t capacity = 600;

private:
    struct Kept
    {
        int64_t modified = 0;
        uint32_t body_size = 0;
        uint64_t used = 0;
        NotePreview preview;
    };
    void forget_oldest();

    std::unordered_map<std::string, Kept> kept_;
    uint64_t clock_ = 0;
    NotePreview none_;
};

} // namespace tesmora::ui::app
