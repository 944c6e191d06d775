/*
 * Builds the body editor's coloured ranges by turning hashtag spans into highlights, then
 * appending the image lines found in the same text.
 */
#include "ui/tags/hashtag_highlights.h"

#include "ui/body/image_lines.h"
#include "ui/theme/palette.h"

namespace tesmora::ui::tags {

using theme::PALETTE;

std::vector<body::EditorHighlight> hashtag_highlights(const std::vector<analysis::HashtagSpan>& spans)
{
    std::vector<body::EditorHighlight> out;
    out.reserve(spans.size());
    for (const auto& span : spans)
        out.push_back({span.start, span.end, PALETTE.orange(), 500});
    return out;
}

std::vector<body::EditorHighlight> editor_highlights(std::string_view editor_text)
{
    std::vector<body::EditorHighlight> out = hashtag_highlights(analysis::find_hashtags(editor_text));
    // Ranges are not merged: a hashtag found inside an image line keeps its own entry beside the
    // line's.
    for (const auto& [start, end] : body::image_line_ranges(editor_text)) {
        out.push_back({start, end, PALETTE.black(), std::nullopt});
    }
    return out;
}

} // namespace tesmora::ui::tags
