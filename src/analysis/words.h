#pragma once

#include <cstddef>
#include <string_view>

namespace tesmora::analysis {

// The pieces between white space that hold at least one letter or digit: a lone dash, bullet or
// ellipsis is no word.
std::size_t word_count(std::string_view text);

} // namespace tesmora::analysis
