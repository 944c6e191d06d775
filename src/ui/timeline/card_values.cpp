#include "ui/timeline/card_values.h"

#include "analysis/hashtags.h"
#include "analysis/tasks.h"
#include "analysis/unicode.h"
#include "analysis/words.h"
#include "secrets/redact.h"
#include "ui/notes/local_time.h"
#include "ui/notes/row_texts.h"
#include "ui/theme/language.h"

#include <fmt/format.h>

namespace tesmora::ui::timeline {

namespace {

// The first `max_chars` Unicode scalar values of UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t max_chars)
{
    std::size_t at = 0, chars = 0;
    while (at < text.size() && chars < max_chars) {
        ++at;
        while (at < text.size() && !analysis::is_char_boundary(text, at))
            ++at;
        ++chars;
    }
    return text.substr(0, at);
}

} // namespace

bool next_preview_line(std::string_view text, std::size_t& at, std::string& line)
{
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view raw = text.substr(at, end - at);
        at = end < text.size() ? end + 1 : text.size();
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string_view trimmed = analysis::trim(raw);
        if (trimmed.empty() || trimmed.starts_with("# ") || trimmed.starts_with("![")) continue;
        line.assign(trimmed);
        return true;
    }
    return false;
}

std::vector<std::string> card_preview_lines(std::string_view text, std::size_t count)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    std::string line;
    while (out.size() < count && next_preview_line(text, at, line)) {
        out.emplace_back(first_chars(line, CARD_PREVIEW_CHARS));
    }
    return out;
}

namespace {

// `read` of the text a card's preview is read from: the body, confirmed passwords masked.
template <typename Read> auto read_preview_text(const records::Note& note, const Read& read)
{
    if (note.secrets.yes.empty()) return read(std::string_view(note.body));
    return read(std::string_view(secrets::redact_note_body(note)));
}

// How many lines card_preview_lines gives, without keeping them.
std::size_t card_preview_line_count(std::string_view text, std::size_t count)
{
    std::size_t found = 0, at = 0;
    std::string line;
    while (found < count && next_preview_line(text, at, line))
        ++found;
    return found;
}

} // namespace

std::vector<std::string> card_preview(const records::Note& note)
{
    return read_preview_text(
        note, [](std::string_view text) { return card_preview_lines(text, CARD_PREVIEW_LINES); });
}

CardValues card_values(const records::Note& note, bool with_preview)
{
    CardValues values;
    values.title = secrets::redacted_display_title(note);
    if (values.title.empty()) values.title = theme::tr_owned("Nouvelle note", "New note");
    values.time = notes::format_local(note.modified, "%H:%M");
    if (with_preview) {
        values.preview = card_preview(note);
        values.preview_lines = values.preview.size();
    } else {
        values.preview_lines = read_preview_text(
            note, [](std::string_view text) { return card_preview_line_count(text, CARD_PREVIEW_LINES); });
    }
    values.hashtags = analysis::note_hashtags(note.body);
    if (values.hashtags.size() > CARD_HASHTAGS) values.hashtags.resize(CARD_HASHTAGS);
    values.folder = note.folder;
    for (const auto& task : analysis::task_lines(note.body)) {
        ++values.tasks_total;
        if (task.done) ++values.tasks_done;
    }
    values.words = analysis::word_count(note.body);
    return values;
}

std::string card_tasks_text(const CardValues& values)
{
    return fmt::format("✓ {}/{}", values.tasks_done, values.tasks_total);
}

std::string card_words_text(const CardValues& values)
{
    return fmt::format(fmt::runtime(theme::tr("{} mots", "{} words")), values.words);
}

} // namespace tesmora::ui::timeline
