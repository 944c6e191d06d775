#pragma once
// Hashtags: "#" at the start of the text, after white space or after an opening punctuation mark,
// followed by tag characters (letters, digits, "-", "/", "_") that hold at least one letter.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::analysis {

struct HashtagSpan
{
    std::string tag;       // without the "#", case as written
    std::size_t start = 0; // byte offset of the "#"
    std::size_t end = 0;   // byte offset just after the tag

    bool operator==(const HashtagSpan&) const = default;
};

// The hashtag being typed at a cursor: where its "#" stands and what was typed after it.
struct CursorHashtag
{
    std::size_t start = 0;
    std::string typed;

    bool operator==(const CursorHashtag&) const = default;
};

std::vector<HashtagSpan> find_hashtags(std::string_view text);
// Whether a hashtag may follow this character directly (white space is tested apart).
bool opens_hashtag(char32_t c);
// None when the cursor lies beyond the text or inside a character. The typed text may be empty,
// digits only, or end in "-", "/" or "_".
std::optional<CursorHashtag> hashtag_at_cursor(std::string_view text, std::size_t cursor);
// The tags lower-cased, each once, ascending by bytes.
std::set<std::string> unique_tags(const std::vector<HashtagSpan>& spans);
// The same tags as a sorted list.
std::vector<std::string> sorted_unique_tags(const std::vector<HashtagSpan>& spans);
// unique_tags of find_hashtags, as a list in the same order.
std::vector<std::string> note_hashtags(std::string_view text);
// The tags of a note's "title\nbody" without joining the two: no tag runs across the line feed.
std::vector<std::string> title_and_body_hashtags(std::string_view title, std::string_view body);

} // namespace tesmora::analysis
