/*
 * Offers known tags that complete the hashtag being typed before the cursor. The provider finds
 * that word on the cursor's line and lower-cases it; the free function then filters the shared tag
 * list, read afresh at each call, and builds the edits.
 */
#include "ui/tags/hashtag_completion.h"

#include "analysis/hashtags.h"
#include "analysis/unicode.h"

#include <fmt/format.h>

namespace tesmora::ui::tags {

std::vector<body::CompletionItem> hashtag_completion_items(const std::vector<records::TagCount>& tags,
                                                           std::string_view prefix, std::size_t replace_start,
                                                           std::size_t replace_end)
{
    std::vector<body::CompletionItem> items;
    for (const auto& entry : tags) {
        // The scan stops at the cap, so the order of the list decides which matches are kept.
        if (items.size() == MAX_HASHTAG_ITEMS) break;
        // With the prefix "pro", "project" is offered and "pro" itself is skipped, having nothing
        // left to complete.
        if (!entry.tag.starts_with(prefix) || entry.tag == prefix) continue;
        body::CompletionItem item;
        item.label = fmt::format("#{}", entry.tag);
        item.detail = fmt::format("{}", entry.count);
        item.filter_text = item.label;
        item.kind = body::CompletionKind::Keyword;
        item.edit = {replace_start, replace_end, fmt::format("#{} ", entry.tag)};
        items.push_back(std::move(item));
    }
    return items;
}

HashtagCompletion::HashtagCompletion(std::shared_ptr<const std::vector<records::TagCount>> known_tags)
    : known_tags_(std::move(known_tags))
{
}

std::vector<body::CompletionItem> HashtagCompletion::completions(std::string_view text, std::size_t cursor)
{
    if (cursor > text.size()) return {};
    const std::string_view before = text.substr(0, cursor);
    const std::size_t break_at = before.rfind('\n');
    const std::size_t line_start = break_at == std::string_view::npos ? 0 : break_at + 1;
    const std::string_view line = before.substr(line_start);
    const auto typed = analysis::hashtag_at_cursor(line, line.size());
    if (!typed) return {};
    const std::string prefix = analysis::to_lower(typed->typed);
    // The start counts from the line, the edit from the text: when the line begins at byte 3, a
    // start of 0 becomes 3.
    return hashtag_completion_items(*known_tags_, prefix, line_start + typed->start, cursor);
}

bool HashtagCompletion::is_completion_trigger(std::size_t, std::string_view inserted) const
{
    // A single other character rejects the whole insertion; an empty one passes.
    for (std::size_t at = 0; at < inserted.size();) {
        const analysis::DecodedChar c = analysis::decode_at(inserted, at);
        if (c.cp != '#' && !analysis::is_tag_char(c.cp)) return false;
        at += c.len;
    }
    return true;
}

} // namespace tesmora::ui::tags
