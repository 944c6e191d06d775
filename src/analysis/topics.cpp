#include "analysis/topics.h"

#include "analysis/hashtags.h"
#include "analysis/titles.h"
#include "analysis/unicode.h"
#include "analysis/words.h"

#include <unordered_set>

namespace tesmora::analysis {

namespace {

constexpr std::size_t long_part_words = 40;

bool is_blank(std::string_view line)
{
    return trim_start(line).empty();
}

struct PartStarts
{
    std::vector<std::size_t> lines;
    bool by_headings = false;
};

PartStarts part_starts(const std::vector<Line>& lines)
{
    std::vector<std::size_t> headings;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (heading_text(lines[i].text)) {
            headings.push_back(i);
        }
    }
    PartStarts starts;
    if (headings.size() >= 2) {
        starts.by_headings = true;
        bool text_before = false;
        for (std::size_t i = 0; i < headings.front() && !text_before; ++i) {
            text_before = !is_blank(lines[i].text);
        }
        if (text_before) {
            starts.lines.push_back(0);
        }
        starts.lines.insert(starts.lines.end(), headings.begin(), headings.end());
        return starts;
    }
    bool after_blank = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool blank = is_blank(lines[i].text);
        if (!blank && after_blank) {
            starts.lines.push_back(i);
        }
        after_blank = blank;
    }
    return starts;
}

// The text of lines first to end - 1 as it stands in the note. Hashtags, words and the title come
// out the same as from the lines joined with "\n": a "\r" before a line feed is white space too,
// and it ends a hashtag just as the line feed does.
std::string_view part_text(std::string_view text, const std::vector<Line>& lines, std::size_t first,
                           std::size_t end)
{
    const Line& last = lines[end - 1];
    return text.substr(lines[first].start, last.start + last.text.size() - lines[first].start);
}

std::string part_title(std::string_view text, const std::vector<Line>& lines, std::size_t first,
                       std::size_t end)
{
    if (const auto heading = heading_text(lines[first].text)) {
        return std::string(*heading);
    }
    return title_from_body(part_text(text, lines, first, end));
}

// A part without its title, which is only worked out for the parts that are kept.
TopicSegment untitled_part(std::string_view text, const std::vector<Line>& lines, std::size_t first,
                           std::size_t end)
{
    const std::string_view part = part_text(text, lines, first, end);
    TopicSegment segment;
    segment.tags = note_hashtags(part);
    segment.words = word_count(part);
    segment.first_line = first;
    segment.end_line = end;
    return segment;
}

} // namespace

std::vector<TopicSegment> topic_segments(std::string_view text)
{
    const std::vector<Line> lines = split_lines_with_endings(text);
    const PartStarts starts = part_starts(lines);
    std::vector<TopicSegment> result;
    result.reserve(starts.lines.size());
    // Neighbouring paragraphs belong to one topic while they share a hashtag or one of them has
    // none. A part can gather many tags over a long note, so membership is kept in a set beside
    // the ordered list.
    std::unordered_set<std::string> last_tags;
    for (std::size_t i = 0; i < starts.lines.size(); ++i) {
        const std::size_t first = starts.lines[i];
        const std::size_t end = i + 1 < starts.lines.size() ? starts.lines[i + 1] : lines.size();
        TopicSegment part = untitled_part(text, lines, first, end);
        bool joins = false;
        if (!starts.by_headings && !result.empty()) {
            joins = part.tags.empty() || result.back().tags.empty();
            for (std::size_t t = 0; t < part.tags.size() && !joins; ++t) {
                joins = last_tags.contains(part.tags[t]);
            }
        }
        if (!joins) {
            part.title = part_title(text, lines, first, end);
            last_tags = {part.tags.begin(), part.tags.end()};
            result.push_back(std::move(part));
            continue;
        }
        TopicSegment& last = result.back();
        last.words += part.words;
        last.end_line = part.end_line;
        for (std::string& tag : part.tags) {
            if (last_tags.insert(tag).second) {
                last.tags.push_back(std::move(tag));
            }
        }
    }
    return result;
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
    std::string joined;
    std::size_t number = 0;
    for_each_line(text, [&](const Line& line) {
        if (number >= range.first && number < range.end) {
            if (number > range.first) {
                joined.push_back('\n');
            }
            joined.append(line.text);
        }
        ++number;
    });
    return std::string(trim(joined));
}

} // namespace tesmora::analysis
