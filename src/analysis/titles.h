#pragma once
// Titles and headings read out of note text.

#include <optional>
#include <string>
#include <string_view>

namespace tesmora::analysis {

// The first non-blank line, trimmed, without its leading " ", "#", "*" and "-", cut to 48
// characters with "…" appended when longer; empty when the body has no such text.
std::string title_from_body(std::string_view body);

// A line of 1 to 6 "#" and a space: the text after them, trimmed (possibly empty); a slice of the line.
std::optional<std::string_view> heading_text(std::string_view line);

} // namespace tesmora::analysis
