#pragma once
// HTML's named character references ("eacute", "CounterClockwiseContourIntegral", ...).

#include <cstddef>
#include <optional>
#include <string_view>

namespace tesmora::import {

// The length of the longest name, without its '&' and ';'.
inline constexpr std::size_t longest_entity_name = 31;

// The text a name stands for (one or two characters, in UTF-8), or nothing for a name HTML does not
// define. Names are exact: "EACUTE" is not "Eacute".
std::optional<std::string_view> named_entity_text(std::string_view name);

} // namespace tesmora::import
