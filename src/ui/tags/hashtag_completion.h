#pragma once
// Completion of hashtags in the body editor: while a "#" word is typed, the hashtags the notes
// already use are proposed, the most used first.

#include "records/records.h"
#include "ui/body/completion.h"

#include <memory>
#include <string_view>
#include <vector>

namespace tesmora::ui::tags {

inline constexpr std::size_t MAX_HASHTAG_ITEMS = 12;

// Items for the tags (count descending, then tag ascending) that start with `prefix` (lower case)
// and differ from it, at most twelve; each replaces the bytes replace_start..replace_end with "#tag ".
std::vector<body::CompletionItem> hashtag_completion_items(const std::vector<records::TagCount>& tags,
                                                           std::string_view prefix, std::size_t replace_start,
                                                           std::size_t replace_end);

class HashtagCompletion : public body::CompletionProvider
{
public:
    // The list is the root view's; the provider only reads it.
    explicit HashtagCompletion(std::shared_ptr<const std::vector<records::TagCount>> known_tags);

    std::vector<body::CompletionItem> completions(std::string_view text, std::size_t cursor) override;
    std::chrono::milliseconds delay() const override { return std::chrono::milliseconds(300); }
    bool is_completion_trigger(std::size_t cursor, std::string_view inserted) const override;

private:
    std::shared_ptr<const std::vector<records::TagCount>> known_tags_;
};

} // namespace tesmora::ui::tags
