/*
 * Reads a title from the first non-blank line of a text, and the text of a "#" heading from a
 * single line.
 */
#include "analysis/titles.h"

#include "analysis/lines.h"
#include "analysis/unicode.h"

namespace tesmora::analysis {

namespace {

constexpr std::size_t title_chars = 48;

} // namespace

std::string title_from_body(std::string_view body)
{
    std::string_view line;
    for (std::size_t start = 0; start < body.size();) {
        std::size_t nl = body.find('\n', start);
        if (nl == std::string_view::npos) {
            nl = body.size();
        }
        line = trim(body.substr(start, nl - start));
        if (!line.empty()) {
            break;
        }
        start = nl + 1;
    }
    const std::size_t marks = line.find_first_not_of(" #*-");
    // Covers a blank body as well as a first line made only of these marks, such as "---"; later
    // lines are not tried then.
    if (marks == std::string_view::npos) {
        return {};
    }
    line.remove_prefix(marks);
    std::size_t end = 0;
    // Counts decoded characters, not bytes, so the cut falls between characters; a line of exactly
    // 48 gets no "…".
    for (std::size_t n = 0; n < title_chars && end < line.size(); ++n) {
        end += decode_at(line, end).len;
    }
    std::string title(line.substr(0, end));
    if (end < line.size()) {
        title += "\u2026";
    }
    return title;
}

std::optional<std::string_view> heading_text(std::string_view line)
{
    const std::string_view rest = trim_start(line);
    std::size_t hashes = 0;
    while (hashes < rest.size() && rest[hashes] == '#') {
        ++hashes;
    }
    // A run of "#" that fills the line is ruled out before rest[hashes] is read. "#idea" lacks the
    // space and is no heading; "## Plan" gives "Plan".
    if (hashes < 1 || hashes > 6 || hashes == rest.size() || rest[hashes] != ' ') {
        return std::nullopt;
    }
    return trim(rest.substr(hashes));
}

} // namespace tesmora::analysis
