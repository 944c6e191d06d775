/*
 * Picks values out of one tag's text by scanning it in place, without building a list of
 * attributes or properties. html_attribute steps over the tag's name with html_tag_name, then
 * walks the attributes until one matches, so the first of two equal names wins. style_property
 * walks a style's declarations the same way, and style_flag rests on it. The views returned point
 * into the caller's text and must not outlive it.
 */
#include "import/html_tags.h"

#include "analysis/unicode.h"
#include "import/html_entities.h"

namespace tesmora::import {

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Only A to Z are folded, by adding 32 ('A' is 65, 'a' is 97), so the bytes of UTF-8 sequences
// compare as they are and no locale plays a part.
bool same_ascii_nocase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

} // namespace

// Goes by whole code points, so letters outside ASCII belong to the name too. Text that starts
// with any other character gives an empty name.
std::string_view html_tag_name(std::string_view tag_text)
{
    std::size_t pos = 0;
    while (pos < tag_text.size()) {
        const auto c = analysis::decode_at(tag_text, pos);
        if (c.cp != U'-' && !analysis::is_alphanumeric(c.cp)) break;
        pos += c.len;
    }
    return tag_text.substr(0, pos);
}

std::optional<std::string> html_attribute(std::string_view tag_text, std::string_view name)
{
    std::string_view rest = analysis::trim(tag_text);
    while (rest.starts_with('/'))
        rest.remove_prefix(1);
    rest.remove_prefix(html_tag_name(rest).size());
    std::size_t at = 0;
    while (at < rest.size()) {
        while (at < rest.size() && (is_space(rest[at]) || rest[at] == '/'))
            ++at;
        const std::size_t name_start = at;
        while (at < rest.size() && !is_space(rest[at]) && rest[at] != '=' && rest[at] != '/')
            ++at;
        const std::string_view found = rest.substr(name_start, at - name_start);
        while (at < rest.size() && is_space(rest[at]))
            ++at;
        std::string_view value;
        if (at < rest.size() && rest[at] == '=') {
            ++at;
            while (at < rest.size() && is_space(rest[at]))
                ++at;
            if (at < rest.size() && (rest[at] == '"' || rest[at] == '\'')) {
                const char quote = rest[at++];
                std::size_t end = rest.find(quote, at);
                if (end == std::string_view::npos) end = rest.size();
                value = rest.substr(at, end - at);
                // Without a closing quote the value takes all that is left and this sets at to
                // size + 1, which each later test against the size reads as the end.
                at = end + 1;
            } else {
                const std::size_t start = at;
                // Here '/' does not end the value, as it does a name: href=a/b gives "a/b".
                while (at < rest.size() && !is_space(rest[at]))
                    ++at;
                value = rest.substr(start, at - start);
            }
        }
        if (!found.empty() && same_ascii_nocase(found, name)) return decode_html_entities(value);
        if (found.empty() && at == name_start) ++at; // a lone '=' or quote: step over it
    }
    return std::nullopt;
}

std::optional<std::string_view> style_property(std::string_view style, std::string_view property)
{
    while (!style.empty()) {
        const std::size_t semi = style.find(';');
        const std::string_view declaration = style.substr(0, semi);
        // The rest is cut off before the declaration is looked at, so that the continue below
        // moves on to the next one instead of looping forever.
        style = semi == std::string_view::npos ? std::string_view() : style.substr(semi + 1);
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos) continue;
        // Only the first colon splits, so "a: b:c" gives "b:c" for a.
        if (same_ascii_nocase(analysis::trim(declaration.substr(0, colon)), property))
            return analysis::trim(declaration.substr(colon + 1));
    }
    return std::nullopt;
}

bool style_flag(std::string_view style, std::string_view property)
{
    const auto value = style_property(style, property);
    return value && same_ascii_nocase(*value, "true");
}

} // namespace tesmora::import
