/*
 * Turns byte offsets of the editor text into points and one-character ranges by joining a table of
 * line starts with the positions an EditorGeometry reports. The table comes first: line_of
 * searches it, and inline_anchor_for_line combines it with character_end to tie a line to a byte
 * range and two points. Nothing is kept between calls, so a table is good only for the text it was
 * built from.
 */
#include "ui/inline/anchoring.h"

#include "analysis/unicode.h"

#include <algorithm>
#include <cstring>

namespace tesmora::ui::inline_blocks {

std::optional<QPointF> window_point(const EditorGeometry& editor, std::size_t byte)
{
    const auto area = editor.text_area();
    if (!area) return std::nullopt;
    const auto position = editor.position(byte);
    if (!position) return std::nullopt;
    return area->topLeft() + *position;
}

std::vector<std::size_t> line_table(std::string_view text)
{
    // The leading 0 is there even for an empty text, so the table is never empty. "a\nbc\n" gives
    // 0, 2, 5.
    std::vector<std::size_t> lines{0};
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const char* at = begin; at < end;) {
        const void* nl = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (!nl) break;
        at = static_cast<const char*>(nl) + 1;
        lines.push_back(static_cast<std::size_t>(at - begin));
    }
    return lines;
}

std::size_t line_of(const std::vector<std::size_t>& lines, std::size_t byte)
{
    const auto after = std::upper_bound(lines.begin(), lines.end(), byte);
    return after == lines.begin() ? 0 : static_cast<std::size_t>(after - lines.begin()) - 1;
}

std::size_t character_end(std::string_view text, std::size_t start)
{
    std::size_t end = start + 1;
    if (start < text.size() && text[start] != '\n') end = start + analysis::decode_at(text, start).len;
    // The second clamp wins over the first at the end of the text: on the empty last line of a
    // 5-byte text, start 5 gives end 6, so the range is never empty.
    end = std::min(end, text.size());
    return std::max(end, start + 1);
}

std::optional<InlineAnchor> inline_anchor_for_line(const std::vector<std::size_t>& lines,
                                                   std::string_view text, std::size_t base_line,
                                                   std::size_t k, qreal line_height,
                                                   const EditorGeometry& editor)
{
    const std::size_t line = base_line + k;
    if (line >= lines.size()) return std::nullopt;
    const std::size_t start = lines[line];
    const std::size_t end = character_end(text, start);
    const auto area = editor.text_area();
    if (!area) return std::nullopt;
    const auto at_start = editor.position(start);
    if (!at_start || !editor.position(end)) return std::nullopt;
    const QPointF point = area->topLeft() + *at_start;
    // Going up k lines counts each as one line_height: with k = 2, a height of 20 and the anchor
    // line at y 100, the block starts at y 60.
    return InlineAnchor{start, end, QPointF(point.x(), point.y() - static_cast<qreal>(k) * line_height),
                        point};
}

} // namespace tesmora::ui::inline_blocks
