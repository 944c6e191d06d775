#pragma once
// Positions in note text: the core counts UTF-8 bytes, Qt's text classes count UTF-16 code units.
// Every conversion between the two goes through these functions, over the text the editor holds.

#include <cstddef>
#include <string_view>
#include <vector>

namespace tesmora::ui::body {

// The number of UTF-16 code units of the text (a character of four UTF-8 bytes takes two).
std::size_t utf16_length(std::string_view text);

// The UTF-16 position of a byte offset. An offset past the end counts as the end; an offset inside a
// character counts as the start of that character.
int utf16_position(std::string_view text, std::size_t byte);

// The byte offset of a UTF-16 position. A negative position counts as 0, one past the end as the
// end; a position between the two halves of a surrogate pair counts as the start of the character.
std::size_t byte_offset(std::string_view text, int position);

// utf16_position of every offset, in one pass over the text; `bytes` must be ascending.
std::vector<int> utf16_positions(std::string_view text, const std::vector<std::size_t>& bytes);

} // namespace tesmora::ui::body
