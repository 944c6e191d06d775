#pragma once
// Small list-building helpers shared by the store, the sync service, the deadline finder and the
// registration with Claude Code. Each cuts one text or list into a list in a fixed way; none fails
// and an empty input gives an empty list. White space and trimming are those of unicode.h.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::analysis {

// Each word trimmed, stripped of every leading "#" and lower-cased; words left empty are dropped.
// White space after the removed "#" stays; duplicates stay (removing repeats is the caller's step).
std::vector<std::string> normalize_image_words(const std::vector<std::string>& words);

// The `sync_peers` setting cut at ",", " " and "\n", each piece trimmed, empty pieces dropped,
// duplicates kept, in order.
std::vector<std::string> split_peer_list(std::string_view text);

// The symbols cut into consecutive groups of `n`, the last one shorter when the length is no
// multiple of n. A group size of 0 gives one group holding every symbol.
std::vector<std::string> chunk_sync_code(std::string_view symbols, std::size_t n);

// The pieces between white space, ",", "(" and ")", empty pieces dropped, in order; other
// punctuation stays inside the words.
std::vector<std::string> split_date_words(std::string_view text);

} // namespace tesmora::analysis
