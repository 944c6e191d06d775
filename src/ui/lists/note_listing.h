#pragma once
// What the lists keep of a note (records::ListedNote) made from the stored note, and the rules of
// its previews that both the lists and the screens that draw them read.

#include "records/listed_note.h"
#include "records/records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::store {
struct ListedRowView;
} // namespace tesmora::store

namespace tesmora::ui::lists {

inline constexpr std::size_t CARD_PREVIEW_LINES = 3;
inline constexpr std::size_t CARD_PREVIEW_CHARS = 140;

// The next line from `at` on (lines split at "\n", a "\r" before it dropped), trimmed, that is not
// empty and does not begin with "# " or "!["; `at` moves past it. False when the text is exhausted.
bool next_preview_line(std::string_view text, std::size_t& at, std::string& line);
// The first `count` such lines, each cut to its first 140 characters, without an ellipsis.
std::vector<std::string> card_preview_lines(std::string_view text, std::size_t count);
// How many lines card_preview_lines gives, without keeping them.
std::size_t card_preview_line_count(std::string_view text, std::size_t count);

// The words of the text joined by one space each, cut to `max_chars` characters, leaving out the
// picture lines ("![" once trimmed): a row previews what the note says, not where its photos lie.
std::string preview_words(std::string_view text, std::size_t max_chars);

// The note as the lists keep it, at its row of the store.
records::ListedNote listed_note_of(const records::Note& note, int64_t rowid);
records::ListedNote listed_note_of(const store::ListedRowView& row);

} // namespace tesmora::ui::lists
