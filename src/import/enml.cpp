#include "import/enml.h"

#include "analysis/unicode.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

namespace tesmora::import {

namespace {

using analysis::trim;
using analysis::trim_end;

void end_line(std::string& out)
{
    if (!out.empty() && out.back() != '\n') out += '\n';
}

std::optional<char32_t> character_reference(std::string_view digits, int base)
{
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        const bool ok =
            base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
        if (!ok) return std::nullopt;
    }
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(value);
}

std::optional<char32_t> entity_value(std::string_view name)
{
    if (name == "lt") return U'<';
    if (name == "gt") return U'>';
    if (name == "amp") return U'&';
    if (name == "quot") return U'"';
    if (name == "apos") return U'\'';
    if (name == "nbsp") return U' ';
    if (name.starts_with("#x")) return character_reference(name.substr(2), 16);
    if (name.starts_with("#")) return character_reference(name.substr(1), 10);
    return std::nullopt;
}

bool is_line_tag(std::string_view name)
{
    static constexpr std::string_view names[] = {"p",  "div", "br", "tr", "h1",     "h2",
                                                 "h3", "h4",  "h5", "h6", "en-note"};
    return std::ranges::find(names, name) != std::end(names);
}

void append_tag(std::string& out, std::string_view raw)
{
    std::string text(trim(raw));
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    const bool closing = text.starts_with('/');
    std::string_view rest = text;
    while (rest.starts_with('/'))
        rest.remove_prefix(1);
    const std::string_view name = html_tag_name(rest);

    if (is_line_tag(name)) {
        end_line(out);
        if (!closing && name.size() == 2 && name[0] == 'h') out.append(name[1] - '0', '#') += ' ';
    } else if (name == "li") {
        if (!closing) {
            end_line(out);
            out += "- ";
        }
    } else if (name == "td") {
        if (closing) out += '\t';
    } else if (name == "en-todo") {
        end_line(out);
        out += text.find("checked=\"true\"") != std::string::npos ? "- [x] " : "- [ ] ";
    }
}

bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

// Where the markup that opens at `open` ends (the position of its '>', or the end). A document
// type declaration may hold an internal subset in brackets, whose declarations carry '>' of their
// own: it ends at the first ']' followed by '>' (white space between them allowed).
std::size_t markup_end(std::string_view enml, std::size_t open)
{
    const std::size_t close = enml.find('>', open + 1);
    if (!starts_with_ascii_nocase(enml.substr(open + 1), "!doctype")) return close;
    const std::size_t bracket = enml.find('[', open + 1);
    if (bracket == std::string_view::npos || bracket > close) return close;
    for (std::size_t at = enml.find(']', bracket); at != std::string_view::npos;
         at = enml.find(']', at + 1)) {
        std::size_t after = at + 1;
        while (after < enml.size() &&
               (enml[after] == ' ' || enml[after] == '\t' || enml[after] == '\n' || enml[after] == '\r'))
            ++after;
        if (after < enml.size() && enml[after] == '>') return after;
    }
    return std::string_view::npos;
}

std::string tidy_lines(std::string text)
{
    for (std::size_t at = text.find("- - ["); at != std::string::npos; at = text.find("- - [", at)) {
        text.replace(at, 5, "- [");
        at += 3;
    }
    std::string out;
    out.reserve(text.size());
    bool previous_empty = false;
    bool first = true;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = trim_end(std::string_view(text).substr(start, end - start));
        const bool empty = line.empty();
        if (!(empty && previous_empty)) {
            if (!first) out += '\n';
            out += line;
            first = false;
        }
        previous_empty = empty;
        start = end + 1;
    }
    return std::string(trim(out));
}

} // namespace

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

std::string decode_html_entities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, amp - pos));
        const std::size_t semi = text.substr(amp, 10).find(';');
        if (semi != std::string_view::npos) {
            if (const auto c = entity_value(text.substr(amp + 1, semi - 1))) {
                analysis::append_utf8(out, *c);
                pos = amp + semi + 1;
                continue;
            }
        }
        out += '&';
        pos = amp + 1;
    }
    return out;
}

std::string enml_to_markdown(std::string_view enml)
{
    std::string out;
    out.reserve(enml.size());
    std::size_t pos = 0;
    while (pos < enml.size()) {
        if (enml[pos] == '<') {
            // A '<' without a closing '>' takes the rest of the content as its tag text.
            std::size_t close = markup_end(enml, pos);
            if (close == std::string_view::npos) close = enml.size();
            append_tag(out, enml.substr(pos + 1, close - pos - 1));
            pos = close + 1;
            continue;
        }
        std::size_t next = enml.find('<', pos);
        if (next == std::string_view::npos) next = enml.size();
        const std::string_view run = enml.substr(pos, next - pos);
        if (run.find('&') != std::string_view::npos) {
            out += decode_html_entities(run);
        } else {
            out += run;
        }
        pos = next;
    }
    return tidy_lines(std::move(out));
}

} // namespace tesmora::import
