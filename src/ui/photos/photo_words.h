#pragma once
// The search words of a photo as the viewer edits them: the pieces of what the user typed, the list
// without a removed word, and whether new words would change what is stored.

#include <string>
#include <string_view>
#include <vector>

namespace tesmora::ui::photos {

// `words` without any entry equal to `word` (byte for byte), the others in their order.
std::vector<std::string> without_word(std::vector<std::string> words, std::string_view word);

// The typed text cut at every ',' and every space, in order, empty pieces included; the store
// cleans them when they are written.
std::vector<std::string> typed_word_pieces(std::string_view text);

// Whether storing `stored` followed by `added` would store another list than `stored` gives: false
// when every added piece is empty once cleaned, or is a repeat that the store drops.
bool changes_words(const std::vector<std::string>& stored, const std::vector<std::string>& added);

} // namespace tesmora::ui::photos
