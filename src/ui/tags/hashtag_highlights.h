#pragma once
// The highlight set of the body editor: every hashtag in the accent orange at weight 500, every
// image line in black.

#include "analysis/hashtags.h"
#include "ui/body/highlight.h"

#include <string_view>
#include <vector>

namespace tesmora::ui::tags {

// One entry per span, in the same order.
std::vector<body::EditorHighlight> hashtag_highlights(const std::vector<analysis::HashtagSpan>& spans);

// The highlights of an editor text: its hashtags first, then its image lines.
std::vector<body::EditorHighlight> editor_highlights(std::string_view editor_text);

} // namespace tesmora::ui::tags
