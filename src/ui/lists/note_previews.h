#pragma once
// What the rows and cards preview of a note's body, read from the store when a row or card is
// drawn, since the lists do not keep the bodies: the previews of the notes drawn lately are kept,
// each for the version of its note the lists hold.

#include "records/listed_note.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::ui::lists {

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
    // Reads the previews of those of the notes that are not kept, in one read of the store (the
    // first `capacity` of them): a screen that makes many rows at once reads them together.
    void read_ahead(const store::Store& store, std::span<const records::ListedNote> notes);

    // The previews kept at least: past twice as many, the least lately drawn go. As many as the
    // rows of a full trash and the cards of a screen, a few hundred bytes each.
    static constexpr std::size_t capacity = 1024;

private:
    struct Kept
    {
        int64_t modified = 0;
        uint32_t body_size = 0;
        uint64_t used = 0;
        NotePreview preview;
    };
    // The preview kept for this version of the note, or null.
    const NotePreview* kept(const records::ListedNote& note);
    const NotePreview& keep(const records::ListedNote& note, NotePreview preview);
    void forget_oldest();

    std::unordered_map<std::string, Kept> kept_;
    uint64_t clock_ = 0;
    NotePreview none_;
};

} // namespace tesmora::ui::lists
