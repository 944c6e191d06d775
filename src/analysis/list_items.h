#pragma once

#include <optional>
#include <string_view>

namespace tesmora::analysis {

// The text of a list item (after a bullet, arrow, dash or list number such as "a)" or "12."), as
// a slice of the line with its trailing characters kept; none for other lines and task lines.
std::optional<std::string_view> strip_list_marker(std::string_view line);

} // namespace tesmora::analysis
