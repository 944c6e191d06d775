/*
 * Shortens a long text by stepping back from the byte limit to a character boundary.
 */
#include "mcp/echoed_text.h"

#include "analysis/unicode.h"

namespace tesmora::mcp {

std::string echoed_text(std::string_view text)
{
    if (text.size() <= max_echoed_bytes) return std::string(text);
    std::size_t end = max_echoed_bytes;
    // A three-byte character starting at byte 63 would be split at 64, so end moves back to 63.
    while (end > 0 && !analysis::is_char_boundary(text, end))
        --end;
    return std::string(text.substr(0, end)) + "\u2026";
}

} // namespace tesmora::mcp
