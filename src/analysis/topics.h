#pragma once
// The topic split: the parts of a note (by headings, or by paragraphs merged while they share
// hashtags) and whether splitting it is worth proposing.

#include "analysis/lines.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::analysis {

struct TopicSegment
{
    std::string title;             // the heading text, or title_from_body of the part
    std::vector<std::string> tags; // lower-cased, each once
    std::size_t first_line = 0;
    std::size_t end_line = 0;
    std::size_t words = 0;

    bool operator==(const TopicSegment&) const = default;
};

std::vector<TopicSegment> topic_segments(std::string_view text);
// The parts when there are at least two and either two distinct non-empty tag lists or two parts
// of 40 words or more; none otherwise.
std::optional<std::vector<TopicSegment>> suggest_topic_split(std::string_view text);
std::set<std::vector<std::string>> distinct_tag_sets(const std::vector<TopicSegment>& segments);
// The lines of the range joined with "\n", trimmed; lines beyond the text are ignored.
std::string lines_text(std::string_view text, LineRange range);

} // namespace tesmora::analysis
