/*
 * Moves secret hits from the stored body to the editor text by pairing the nth stored line with
 * the nth editor line that is not a placeholder, then adding the difference between their starts.
 * When the lines cannot be paired it gives no list at all, which differs from an empty list.
 */
#include "ui/inline/editor_secrets.h"

#include "ui/body/image_lines.h"
#include "ui/inline/anchoring.h"

namespace tesmora::ui::inline_blocks {

std::optional<std::vector<secrets::SecretHit>>
secrets_in_editor_text(std::string_view text, std::string_view stored,
                       std::vector<secrets::SecretHit> stored_hits)
{
    std::vector<std::size_t> real_starts;
    const std::vector<std::size_t> lines = line_table(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t end = i + 1 < lines.size() ? lines[i + 1] - 1 : text.size();
        const std::string_view line = text.substr(lines[i], end - lines[i]);
        if (body::is_placeholder_line(line)) continue;
        if (line.find(body::ZERO_WIDTH_SPACE) != std::string_view::npos) return std::nullopt;
        real_starts.push_back(lines[i]);
    }
    const std::vector<std::size_t> stored_starts = line_table(stored);
    // The loop below indexes real_starts with a stored line number, so the counts must match.
    if (stored_starts.size() != real_starts.size()) return std::nullopt;
    for (secrets::SecretHit& hit : stored_hits) {
        const std::size_t line = line_of(stored_starts, hit.start);
        // If a placeholder line of 4 bytes, newline included, stands before a stored line that
        // starts at 10, its real start is 14 and a hit at 12 to 15 moves to 16 to 19.
        const std::size_t shift = real_starts[line] - stored_starts[line];
        hit.start += shift;
        hit.end += shift;
    }
    return stored_hits;
}

} // namespace tesmora::ui::inline_blocks
