#include "ui/tags/hashtag_highlights.h"

#include "ui/editor/image_lines.h"
#include "ui/theme/palette.h"

namespace tesmora::ui::tags {

using theme::PALETTE;

std::vector<editor::EditorHighlight> hashtag_highlights(const std::vector<analysis::HashtagSpan>& spans)
{
    std::vector<editor::EditorHighlight> out;
    out.reserve(spans.size());
    for (const auto& span : spans)
        out.push_back({span.start, span.end, PALETTE.orange(), 500});
    return out;
}

std::vector<editor::EditorHighlight> editor_highlights(std::string_view editor_text)
{
    std::vector<editor::EditorHighlight> out = hashtag_highlights(analysis::find_hashtags(editor_text));
    for (const auto& [start, end] : editor::image_line_ranges(editor_text)) {
        out.push_back({start, end, PALETTE.black(), std::nullopt});
    }
    return out;
}

} // namespace tesmora::ui::tags
