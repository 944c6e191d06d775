/*
 * Keeps the report's format labels free of duplicates and words the error line of a single note.
 */
#include "import/import_report.h"

#include "analysis/unicode.h"

#include <fmt/format.h>

#include <algorithm>

namespace tesmora::import {

void ImportReport::add_source(std::string_view label)
{
    if (std::ranges::find(sources, label) == sources.end()) sources.emplace_back(label);
}

std::string note_error_line(std::string_view file_name, std::string_view title, std::string_view error)
{
    constexpr std::size_t max_title_bytes = 80;
    std::string shown(analysis::trim(title));
    if (shown.empty()) shown = "(sans titre / untitled)";
    if (shown.size() > max_title_bytes) {
        std::size_t end = max_title_bytes;
        // Steps back to a character's start: a two-byte letter at offsets 79 and 80 is dropped
        // whole, leaving 79 bytes before the ellipsis.
        while (end > 0 && !analysis::is_char_boundary(shown, end))
            --end;
        shown = shown.substr(0, end) + "…";
    }
    return fmt::format("{}: {}: {}", file_name, shown, error);
}

} // namespace tesmora::import
