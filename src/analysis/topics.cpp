#include "analysis/topics.h"

#include "analysis/hashtags.h"
#include "analysis/titles.h"
#include "analysis/unicode.h"
#include "analysis/words.h"

#include <algorithm>
#include <unordered_set>

namespace tesmora::analysis {

namespace {

constexpr std::size_t long_part_words = 40;

bool is_blank(std::string_view line)
{
    return trim(line).empty();
}

std::string join_lines(const std::vector<std::string_view>& lines, std::size_t first, std::size_t end)
{
    std::string text;
    for (std::size_t i = first; i < end; ++i) {
        if (i > first) {
            text.push_back('\n');
        }
        text.append(lines[i]);
    }
    return text;
}

struct PartStarts
{
    std::vector<std::size_t> lines;
    bool by_headings = false;
};

PartStarts part_starts(const std::vector<std::string_view>& lines)
{
    std::vector<std::size_t> headings;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (heading_text(lines[i])) {
            headings.push_back(i);
        }
    }
    PartStarts starts;
    if (headings.size() >= 2) {
        starts.by_headings = true;
        bool text_before = false;
        for (std::size_t i = 0; i < headings.front() && !text_before; ++i) {
            text_before = !is_blank(lines[i]);
        }
        if (text_before) {
            starts.lines.push_back(0);
        }
        starts.lines.insert(starts.lines.end(), headings.begin(), headings.end());
        return starts;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!is_blank(lines[i]) && (i == 0 || is_blank(lines[i - 1]))) {
            starts.lines.push_back(i);
        }
    }
    return starts;
}

TopicSegment make_part(const std::vector<std::string_view>& lines, std::size_t first, std::size_t end)
{
    const std::string text = join_lines(lines, first, end);
    TopicSegment part;
    if (const auto heading = heading_text(lines[first])) {
        part.title = std::string(*heading);
    } else {
        part.title = title_from_body(text);
    }
    std::set<std::string> tags = unique_tags(find_hashtags(text));
    part.tags.assign(std::make_move_iterator(tags.begin()), std::make_move_iterator(tags.end()));
    part.words = word_count(text);
    part.first_line = first;
    part.end_line = end;
    return part;
}

// Neighbouring paragraphs belong to one topic while they share a hashtag or one of them has none.
// A part can gather many tags over a long note, so membership is kept in a set beside the list.
std::vector<TopicSegment> merge_paragraphs(std::vector<TopicSegment> parts)
{
    std::vector<TopicSegment> merged;
    std::unordered_set<std::string> last_tags;
    for (TopicSegment& part : parts) {
        bool joins = false;
        if (!merged.empty()) {
            joins = part.tags.empty() || merged.back().tags.empty();
            for (std::size_t i = 0; i < part.tags.size() && !joins; ++i) {
                joins = last_tags.contains(part.tags[i]);
            }
        }
        if (!joins) {
            last_tags = {part.tags.begin(), part.tags.end()};
            merged.push_back(std::move(part));
            continue;
        }
        TopicSegment& last = merged.back();
        last.words += part.words;
        last.end_line = part.end_line;
        for (std::string& tag : part.tags) {
            if (last_tags.insert(tag).second) {
                last.tags.push_back(std::move(tag));
            }
        }
    }
    return merged;
}

} // namespace

std::vector<TopicSegment> topic_segments(std::string_view text)
{
    const std::vector<std::string_view> lines = split_lines(text);
    const PartStarts starts = part_starts(lines);
    std::vector<TopicSegment> parts;
    for (std::size_t i = 0; i < starts.lines.size(); ++i) {
        const std::size_t end = i + 1 < starts.lines.size() ? starts.lines[i + 1] : lines.size();
        parts.push_back(make_part(lines, starts.lines[i], end));
    }
    if (starts.by_headings) {
        return parts;
    }
    return merge_paragraphs(std::move(parts));
}

std::set<std::vector<std::string>> distinct_tag_sets(const std::vector<TopicSegment>& segments)
{
    std::set<std::vector<std::string>> sets;
    for (const TopicSegment& segment : segments) {
        if (!segment.tags.empty()) {
            sets.insert(segment.tags);
        }
    }
    return sets;
}

std::optional<std::vector<TopicSegment>> suggest_topic_split(std::string_view text)
{
    std::vector<TopicSegment> parts = topic_segments(text);
    if (parts.size() < 2) {
        return std::nullopt;
    }
    std::size_t long_parts = 0;
    for (const TopicSegment& part : parts) {
        long_parts += part.words >= long_part_words ? 1 : 0;
    }
    if (distinct_tag_sets(parts).size() < 2 && long_parts < 2) {
        return std::nullopt;
    }
    return parts;
}

std::string lines_text(std::string_view text, LineRange range)
{
    const std::vector<std::string_view> lines = split_lines(text);
    const std::size_t end = std::min(range.end, lines.size());
    if (range.first >= end) {
        return {};
    }
    const std::string joined = join_lines(lines, range.first, end);
    return std::string(trim(joined));
}

} // namespace tesmora::analysis
