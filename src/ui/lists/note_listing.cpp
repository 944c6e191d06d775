/*
 * Turns a stored note into the entry the lists keep, and picks the lines and words that previews
 * show. A full note is first laid out as a row, so both kinds of input go through one conversion.
 * That conversion counts preview lines with the same line scanner that later yields their text, so
 * the count and the drawn lines agree as long as both are given the same body.
 */
#include "ui/lists/note_listing.h"

#include "analysis/titles.h"
#include "analysis/unicode.h"
#include "analysis/words.h"
#include "secrets/redact.h"
#include "store/store.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace tesmora::ui::lists {

namespace {

// A count too large for 32 bits stays at the maximum instead of wrapping round to a small number.
uint32_t saturated(std::size_t n)
{
    return static_cast<uint32_t>(std::min<std::size_t>(n, std::numeric_limits<uint32_t>::max()));
}

// The next preview line from `at` on, as a view of the text; none when the text is exhausted.
std::optional<std::string_view> next_preview_view(std::string_view text, std::size_t& at)
{
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view raw = text.substr(at, end - at);
        // Moved on before the line is judged, so a skipped line is not met again: in "a\n\nb" the
        // first call gives "a" and leaves 2, the next passes the empty line and gives "b" at 4,
        // the end.
        at = end < text.size() ? end + 1 : text.size();
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string_view trimmed = analysis::trim(raw);
        // The space matters: a line such as "#tag" is kept.
        if (trimmed.empty() || trimmed.starts_with("# ") || trimmed.starts_with("![")) continue;
        return trimmed;
    }
    return std::nullopt;
}

} // namespace

bool next_preview_line(std::string_view text, std::size_t& at, std::string& line)
{
    const auto found = next_preview_view(text, at);
    if (found) line.assign(*found);
    return found.has_value();
}

std::vector<std::string> card_preview_lines(std::string_view text, std::size_t count)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    std::string line;
    // The count is tested first, so no line is read beyond the last one wanted.
    while (out.size() < count && next_preview_line(text, at, line)) {
        out.emplace_back(analysis::first_chars(line, CARD_PREVIEW_CHARS));
    }
    return out;
}

std::string preview_words(std::string_view text, std::size_t max_chars)
{
    // Without a picture mark anywhere, the text needs no filtered copy.
    if (text.find("![") == std::string_view::npos) return analysis::collapse_words(text, max_chars);
    std::string said;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (analysis::trim(line).starts_with("![")) continue;
        said.append(line);
        // Keeps the last word of this line apart from the first of the next.
        said += '\n';
    }
    return analysis::collapse_words(said, max_chars);
}

std::size_t card_preview_line_count(std::string_view text, std::size_t count)
{
    std::size_t found = 0, at = 0;
    while (found < count && next_preview_view(text, at))
        ++found;
    return found;
}

records::ListedNote listed_note_of(const store::ListedRowView& row)
{
    records::ListedNote listed;
    listed.id = row.id;
    // Rows, cards, task rows and deadline rows are shown outside the editor: a confirmed password
    // stays masked in the title, whether typed there or taken from the body's first line, and in
    // the task lines. Almost no note has one: the others are read where they lie.
    const std::string_view own_title = analysis::trim(row.title);
    std::string masked;
    if (!row.secrets.yes.empty()) masked = secrets::redact_text(row.body, row.secrets.yes);
    // May view `masked`, which therefore has to live until the last use below.
    const std::string_view shown_body = row.secrets.yes.empty() ? row.body : std::string_view(masked);
    if (own_title.empty())
        listed.title = analysis::title_from_body(shown_body);
    else
        listed.title = row.secrets.yes.empty() ? std::string(own_title)
                                               : secrets::redact_text(own_title, row.secrets.yes);
    listed.titled = !own_title.empty();
    listed.confirmed = !row.secrets.yes.empty();
    listed.folder = row.folder;
    listed.modified = row.modified;
    listed.rowid = row.rowid;
    listed.pinned = row.pinned;
    // Hashtags, word counts and size come from the text as stored; only the title, tasks and
    // preview count use the masked one.
    listed.tags = records::ListedTags(row.title, row.body);
    listed.tasks = records::ListedTasks(shown_body);
    listed.body_words = saturated(analysis::word_count(row.body));
    listed.words = saturated(analysis::word_count(row.title) + listed.body_words);
    listed.body_size = saturated(row.body.size());
    // The card previews the masked body.
    listed.preview_lines = static_cast<uint8_t>(card_preview_line_count(shown_body, CARD_PREVIEW_LINES));
    return listed;
}

records::ListedNote listed_note_of(const records::Note& note, int64_t rowid)
{
    // The points stay unset, as the conversion does not read them.
    store::ListedRowView row;
    row.rowid = rowid;
    row.id = note.id;
    row.title = note.title;
    row.body = note.body;
    row.folder = note.folder;
    row.modified = note.modified;
    row.deleted = note.deleted;
    row.pinned = note.pinned;
    row.secrets = note.secrets;
    return listed_note_of(row);
}

} // namespace tesmora::ui::lists
