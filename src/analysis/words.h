#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tesmora::analysis {

// The pieces between white space that hold at least one letter or digit: a lone dash, bullet or
// ellipsis is no word, nor a ticked box "[x]" standing alone, as an open "[ ]" is none.
std::size_t word_count(std::string_view text);

// The first `max_chars` characters of the text's pieces between white space, joined by one space
// each: the one-line previews of notes.
std::string collapse_words(std::string_view text, std::size_t max_chars);

} // namespace tesmora::analysis
