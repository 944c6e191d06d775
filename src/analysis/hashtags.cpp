#include "analysis/hashtags.h"

#include "analysis/unicode.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace tesmora::analysis {

namespace {

// Whether a "#" at byte `pos` may begin a hashtag, judging by the character before it.
bool may_open_at(std::string_view text, std::size_t pos)
{
    if (pos == 0) {
        return true;
    }
    const char32_t before = decode_before(text, pos).cp;
    return is_white_space(before) || opens_hashtag(before);
}

bool is_trailing_punctuation(char c)
{
    return c == '-' || c == '/' || c == '_';
}

} // namespace

bool opens_hashtag(char32_t c)
{
    switch (c) {
    case U'(':
    case U'[':
    case U'{':
    case U',':
    case U';':
    case U':':
    case U'!':
    case U'?':
    case U'"':
    case U'\'':
    case U'\u00AB':
        return true;
    default:
        return false;
    }
}

namespace {

// Calls f(start, end) for every hashtag: the "#" at start, the tag up to end.
template <typename F> void scan_hashtags(std::string_view text, F&& f)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const void* found = std::memchr(text.data() + pos, '#', text.size() - pos);
        if (found == nullptr) {
            break;
        }
        const std::size_t hash = static_cast<const char*>(found) - text.data();
        pos = hash + 1;
        if (!may_open_at(text, hash)) {
            continue;
        }
        std::size_t run_end = hash + 1;
        bool has_letter = false;
        // Which prefix of the run still holds a letter after the trailing "-", "/" and "_" go.
        std::size_t tag_end = run_end;
        while (run_end < text.size()) {
            const DecodedChar c = decode_at(text, run_end);
            if (!is_tag_char(c.cp)) {
                break;
            }
            run_end += c.len;
            if (c.cp >= 0x80 || !is_trailing_punctuation(static_cast<char>(c.cp))) {
                tag_end = run_end;
                has_letter = has_letter || is_letter(c.cp);
            }
        }
        if (!has_letter) {
            continue;
        }
        f(hash, tag_end);
        pos = run_end;
    }
}

void sort_unique(std::vector<std::string>& tags)
{
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
}

} // namespace

std::vector<HashtagSpan> find_hashtags(std::string_view text)
{
    // Counting first sizes the list once: a long note full of tags would otherwise be copied as it
    // grows.
    std::size_t count = 0;
    scan_hashtags(text, [&](std::size_t, std::size_t) { ++count; });
    std::vector<HashtagSpan> spans;
    spans.reserve(count);
    scan_hashtags(text, [&](std::size_t start, std::size_t end) {
        spans.push_back({std::string(text.substr(start + 1, end - start - 1)), start, end});
    });
    return spans;
}

std::optional<CursorHashtag> hashtag_at_cursor(std::string_view text, std::size_t cursor)
{
    if (cursor > text.size() || !is_char_boundary(text, cursor)) {
        return std::nullopt;
    }
    const std::size_t hash = text.substr(0, cursor).rfind('#');
    if (hash == std::string_view::npos) {
        return std::nullopt;
    }
    for (std::size_t pos = hash + 1; pos < cursor;) {
        const DecodedChar c = decode_at(text, pos);
        if (!is_tag_char(c.cp)) {
            return std::nullopt;
        }
        pos += c.len;
    }
    if (!may_open_at(text, hash)) {
        return std::nullopt;
    }
    return CursorHashtag{hash, std::string(text.substr(hash + 1, cursor - hash - 1))};
}

std::vector<std::string> sorted_unique_tags(const std::vector<HashtagSpan>& spans)
{
    std::vector<std::string> tags;
    tags.reserve(spans.size());
    for (const HashtagSpan& span : spans) {
        tags.push_back(to_lower(span.tag));
    }
    sort_unique(tags);
    return tags;
}

std::set<std::string> unique_tags(const std::vector<HashtagSpan>& spans)
{
    std::vector<std::string> tags = sorted_unique_tags(spans);
    return {std::make_move_iterator(tags.begin()), std::make_move_iterator(tags.end())};
}

std::vector<std::string> note_hashtags(std::string_view text)
{
    // The same as sorted_unique_tags of find_hashtags, without keeping the spans.
    std::vector<std::string> tags;
    scan_hashtags(text, [&](std::size_t start, std::size_t end) {
        tags.push_back(to_lower(text.substr(start + 1, end - start - 1)));
    });
    sort_unique(tags);
    return tags;
}

std::vector<std::string> title_and_body_hashtags(std::string_view title, std::string_view body)
{
    // A tag at the start of the body follows the line feed as it would follow the start of a text.
    std::vector<std::string> tags = note_hashtags(body);
    std::vector<std::string> in_title = note_hashtags(title);
    if (in_title.empty()) return tags;
    std::vector<std::string> both;
    both.reserve(tags.size() + in_title.size());
    std::set_union(in_title.begin(), in_title.end(), tags.begin(), tags.end(), std::back_inserter(both));
    return both;
}

} // namespace tesmora::analysis
