/*
 * Keeps room under image lines by following them with placeholder lines that hold nothing but
 * zero-width spaces, and takes those lines out again. add_placeholder_lines recognises an image
 * line, asks its caller for the image's size and inserts as many lines as placeholder_count works
 * out. strip_placeholder_lines, collect_real_lines and real_line_offset go the other way and share
 * one test for what a placeholder is, so their line numbers agree. The functions keep no state
 * between calls.
 */
#include "ui/body/image_lines.h"

#include "analysis/unicode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tesmora::ui::body {

namespace {

constexpr std::string_view IMAGE_SCHEME = "](tesmora:";

// Calls visit(line) for every line of the text cut at "\n"; a final "\n" gives a last empty line.
template <typename F> void for_each_line(std::string_view text, F&& visit)
{
    // Empty text is still visited once, as one empty line. There is no early stop: visit sees each
    // line even when its caller has found what it wanted.
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            visit(text.substr(start));
            return;
        }
        visit(text.substr(start, end - start));
        start = end + 1;
    }
}

void append_without_zero_width(std::string& out, std::string_view line)
{
    std::size_t start = 0;
    while (true) {
        const std::size_t at = line.find(ZERO_WIDTH_SPACE, start);
        if (at == std::string_view::npos) {
            out.append(line.substr(start));
            return;
        }
        out.append(line.substr(start, at - start));
        start = at + ZERO_WIDTH_SPACE.size();
    }
}

bool is_id_char(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
}

} // namespace

// The whole line must be the image: text after the closing bracket makes it fail. In
// "![a](tesmora:1f)" the scheme is found at 3 and is 10 long, so the id starts at 13 and, with 16
// characters in all, has length 2: "1f". The result is a view and not a copy, so the text must
// outlive it.
std::optional<std::string_view> parse_image_line(std::string_view line)
{
    const std::string_view trimmed = analysis::trim(line);
    if (!trimmed.starts_with("![")) return std::nullopt;
    const std::size_t scheme = trimmed.find(IMAGE_SCHEME, 2);
    if (scheme == std::string_view::npos || !trimmed.ends_with(')')) return std::nullopt;
    const std::size_t id_start = scheme + IMAGE_SCHEME.size();
    // Asks for at least one id character before the ")". Without it an empty id would pass, since
    // all_of is true for an empty range.
    if (trimmed.size() < id_start + 2) return std::nullopt;
    const std::string_view id = trimmed.substr(id_start, trimmed.size() - 1 - id_start);
    if (!std::all_of(id.begin(), id.end(), is_id_char)) return std::nullopt;
    return id;
}

bool is_placeholder_line(std::string_view line)
{
    // An empty line is a real line the user wrote, so it must not count as a placeholder.
    if (line.empty() || line.size() % ZERO_WIDTH_SPACE.size() != 0) return false;
    for (std::size_t i = 0; i < line.size(); i += ZERO_WIDTH_SPACE.size()) {
        if (line.substr(i, ZERO_WIDTH_SPACE.size()) != ZERO_WIDTH_SPACE) return false;
    }
    return true;
}

// Entry n of the result is the line whose place in the full text real_line_offset(text, n) gives.
std::vector<std::string> collect_real_lines(std::string_view text)
{
    std::vector<std::string> lines;
    for_each_line(text, [&](std::string_view line) {
        if (is_placeholder_line(line)) return;
        std::string real;
        append_without_zero_width(real, line);
        lines.push_back(std::move(real));
    });
    return lines;
}

std::string strip_placeholder_lines(std::string_view text)
{
    // Streams instead of building the line list: it runs on every keystroke over the whole body.
    std::string out;
    out.reserve(text.size());
    bool first = true;
    for_each_line(text, [&](std::string_view line) {
        if (is_placeholder_line(line)) return;
        // The flag is needed because an empty first line leaves `out` empty too; testing
        // out.empty() would lose the break after it.
        if (!first) out += '\n';
        first = false;
        append_without_zero_width(out, line);
    });
    return out;
}

// The result is a line index counted with the placeholders, not a byte offset. For a real line,
// two placeholders and another real line, n = 1 gives 3. There is no result when the text has n
// real lines or fewer.
std::optional<std::size_t> real_line_offset(std::string_view text, std::size_t n)
{
    std::size_t index = 0, real = 0;
    std::optional<std::size_t> found;
    for_each_line(text, [&](std::string_view line) {
        if (!found && !is_placeholder_line(line)) {
            if (real == n) found = index;
            ++real;
        }
        ++index;
    });
    return found;
}

uint32_t placeholder_count(ImageSize size, std::optional<float> editor_width)
{
    // A size of zero counts as 1, which keeps the division by w below defined.
    const float w = static_cast<float>(std::max<uint32_t>(size.first, 1));
    const float h = static_cast<float>(std::max<uint32_t>(size.second, 1));
    float shown = std::min(w, 520.0f);
    if (editor_width) shown = std::min(shown, std::max(*editor_width - 60.0f, 80.0f));
    // The image is never widened, only shrunk to fit. 1040 by 780 without an editor width is shown
    // 520 wide and 390 high; with the 10 added that is 400, or 16 rows. The 25 has to stay equal
    // to LINE_HEIGHT in fixed_line_layout.h, or the room kept would no longer match the image.
    const float rows = std::ceil((shown * h / w + 10.0f) / 25.0f);
    uint32_t whole = 0;
    // Converting a float outside the range of uint32_t is undefined, so such values are dealt with
    // before the cast.
    if (std::isnan(rows) || rows <= 0)
        whole = 0;
    else if (rows >= static_cast<float>(std::numeric_limits<uint32_t>::max()))
        whole = std::numeric_limits<uint32_t>::max();
    else
        whole = static_cast<uint32_t>(rows);
    // The image line itself provides one row, so 16 rows need 15 placeholders. The test for 0
    // keeps the subtraction from wrapping round.
    return whole == 0 ? 0 : whole - 1;
}

// Expects a body without placeholders: any already there are copied as ordinary lines and a new
// set is added to them. An image whose size is unknown gets none.
std::string add_placeholder_lines(std::string_view body,
                                  const std::function<std::optional<ImageSize>(std::string_view id)>& size_of,
                                  std::optional<float> editor_width)
{
    std::string out;
    out.reserve(body.size());
    bool first = true;
    for_each_line(body, [&](std::string_view line) {
        if (!first) out += '\n';
        first = false;
        out.append(line);
        const auto id = parse_image_line(line);
        if (!id) return;
        const auto size = size_of(*id);
        if (!size) return;
        const uint32_t count = placeholder_count(*size, editor_width);
        for (uint32_t i = 0; i < count; ++i) {
            out += '\n';
            out.append(ZERO_WIDTH_SPACE);
        }
    });
    return out;
}

// Gives byte ranges without the line ending, including a "\r" before the "\n". For
// "x\n![a](tesmora:1f)\r\n" the result is 2..18. Spaces around the image on its line stay inside
// the range.
std::vector<std::pair<std::size_t, std::size_t>> image_line_ranges(std::string_view text)
{
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t start = 0;
    // The loop ends at a final "\n" without looking at the empty line after it, which cannot be an
    // image line.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::size_t content_end = end;
        while (content_end > start && text[content_end - 1] == '\r')
            --content_end;
        if (parse_image_line(text.substr(start, content_end - start)))
            ranges.emplace_back(start, content_end);
        start = next;
    }
    return ranges;
}

} // namespace tesmora::ui::body
