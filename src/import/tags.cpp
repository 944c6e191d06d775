/*
 * Reduces each label to a slug one code point at a time, drops those that come out empty or that
 * the body already carries, and joins the rest into one last line. append_tags runs the whole
 * path: it collects the body's own hashtags, labels_to_hashtags filters against them, tag_slug
 * builds each word and normalize_tag_chars decides each character. No state is kept between calls.
 */
#include "import/tags.h"

#include "analysis/hashtags.h"
#include "analysis/unicode.h"

#include <algorithm>

namespace tesmora::import {

char32_t normalize_tag_chars(char32_t c)
{
    if (c == U'/' || c == U'_') return c;
    if (!analysis::is_alphanumeric(c)) return U'-';
    // ASCII is settled by arithmetic, without the string round trip below: 'A' (65) becomes 'a'
    // (97), and digits and lower-case letters pass as they are.
    if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    std::string one;
    analysis::append_utf8(one, c);
    const std::string lower = analysis::to_lower(one);
    // Only the first code point of the lowered text is kept, since the mapping is one character to
    // one. If lowering gives nothing, the character stays as it was.
    return lower.empty() ? c : analysis::decode_at(lower, 0).cp;
}

std::string tag_slug(std::string_view label)
{
    const std::string_view text = analysis::trim(label);
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = analysis::decode_at(text, pos);
        pos += c.len;
        const char32_t mapped = normalize_tag_chars(c.cp);
        // A dash is written only after something other than a dash, so runs collapse and none can
        // lead. "To do / later!" gives "to-do-/-later": the slash is kept, so the spaces on both
        // sides of it each leave a dash.
        if (mapped == U'-' && (out.empty() || out.back() == '-')) continue;
        analysis::append_utf8(out, mapped);
    }
    // Runs are already collapsed, so at most one dash can trail and a single pop is enough. A
    // label such as "!!!" never gets a first character and comes out empty.
    if (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

std::vector<std::string> labels_to_hashtags(const std::vector<std::string>& labels,
                                            const std::vector<std::string>& existing)
{
    std::vector<std::string> words;
    for (const auto& label : labels) {
        std::string slug = tag_slug(label);
        if (slug.empty()) continue;
        // `existing` holds lower-case tags without '#', so the slug is compared before its '#' is
        // added.
        if (std::ranges::find(existing, analysis::to_lower(slug)) != existing.end()) continue;
        words.push_back("#" + slug);
    }
    return words;
}

std::string append_tags(std::string_view body, const std::vector<std::string>& labels)
{
    if (labels.empty()) return std::string(body);
    const std::vector<std::string> words = labels_to_hashtags(labels, analysis::note_hashtags(body));
    if (words.empty()) return std::string(body);
    // Trailing whitespace goes only once there is a tag to add, so that one blank line separates
    // the text from the tags. The early returns above keep the body byte for byte.
    std::string out(analysis::trim_end(body));
    out += "\n\n";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += ' ';
        out += words[i];
    }
    return out;
}

} // namespace tesmora::import
