// The open note's text in the body editor: placeholder lines under its photos, the per-edit
// analysis and highlights, replacing the body from outside the editor, and copying with a toast.
#include "ui/app/tesmora.h"

#include "analysis/bullets.h"
#include "analysis/line_merge.h"
#include "analysis/topics.h"
#include "analysis/unicode.h"
#include "secrets/detect.h"
#include "ui/body/body_editor.h"
#include "ui/body/body_highlighter.h"
#include "ui/body/document_text.h"
#include "ui/body/image_lines.h"
#include "ui/inline/editor_secrets.h"
#include "ui/tags/hashtag_highlights.h"
#include "ui/theme/language.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <fmt/format.h>

#include <algorithm>

namespace tesmora::ui::app {

std::optional<std::pair<uint32_t, uint32_t>> Tesmora::image_size(const std::string& image_id)
{
    if (auto cached = pictures.image_sizes.find(image_id); cached != pictures.image_sizes.end())
        return cached->second;
    auto path = store.image_path(image_id);
    if (!path) return std::nullopt;
    // The header is enough: the pixels are not decoded.
    QImageReader reader(QString::fromStdString(path->string()));
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return std::nullopt;
    const std::pair<uint32_t, uint32_t> pair{static_cast<uint32_t>(size.width()),
                                             static_cast<uint32_t>(size.height())};
    pictures.image_sizes.emplace(image_id, pair);
    return pair;
}

std::optional<float> Tesmora::editor_width() const
{
    if (!*list_views.editor_bounds_cell) return std::nullopt;
    return static_cast<float>((*list_views.editor_bounds_cell)->width());
}

std::string Tesmora::add_placeholder_lines(const std::string& body)
{
    return body::add_placeholder_lines(
        body, [this](std::string_view id) { return image_size(std::string(id)); }, editor_width());
}

void Tesmora::analyse_editor_text()
{
    if (analysis_waits_for_pause()) return;
    body::BodyEditor& body = body::as_body(inputs.body_editor);
    const std::string text = body.text();
    const std::string stored = body::strip_placeholder_lines(text);
    editing.editor_analysis = EditorAnalysis{analysis::bullet_runs(stored), secrets::detect_secrets(stored),
                                             analysis::suggest_topic_split(stored)};
    // The inline blocks want the same secrets at their places in the editor text.
    if (auto moved =
            inline_blocks::secrets_in_editor_text(text, stored, editing.editor_analysis.secret_hits)) {
        secrets_text_ = text;
        secrets_hits_ = std::move(*moved);
    }
    body.set_highlights(text, tags::editor_highlights(text));
    editing.editor_highlights = body.highlighter();
}

namespace {

// Replaces the editor's text by `next` as one step of its undo history: only the span between the
// common start and the common end changes, inside one edit block, so the lines around it (an
// image's placeholder lines among them) and their formats stay as they are.
void replace_as_one_step(body::BodyEditor& editor, const std::string& next)
{
    const QString before = body::to_document_text(editor.text());
    const QString after = body::to_document_text(next);
    if (before == after) return;
    qsizetype head = 0;
    const qsizetype shortest = std::min(before.size(), after.size());
    while (head < shortest && before[head] == after[head])
        ++head;
    // Never split a surrogate pair.
    if (head > 0 && before[head - 1].isHighSurrogate()) --head;
    qsizetype tail = 0;
    while (tail < shortest - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    if (tail > 0 && before[before.size() - tail].isLowSurrogate()) --tail;

    QTextCursor cursor(editor.document());
    cursor.beginEditBlock();
    cursor.setPosition(static_cast<int>(head));
    cursor.setPosition(static_cast<int>(before.size() - tail), QTextCursor::KeepAnchor);
    cursor.insertText(after.mid(head, after.size() - tail - head));
    cursor.endEditBlock();
}

} // namespace

void Tesmora::set_editor_body(const std::string& body)
{
    editing.loading_inputs = true;
    replace_as_one_step(body::as_body(inputs.body_editor), add_placeholder_lines(body));
    editing.loading_inputs = false;
    on_editor_changed();
    save_open_note();
}

void Tesmora::copy_with_toast(const std::string& text, const std::string& label)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    show_toast(theme::tr_owned(fmt::format("{} copié", label), fmt::format("{} copied", label)));
    notify();
}

namespace {

// Where a byte of the body editor's text stands: its line among the lines of the stored body (a
// placeholder line belongs to the image line above it), how many placeholder lines below that
// line, and its byte column.
struct CursorPlace
{
    std::size_t real_line = 0;
    std::size_t below = 0;
    std::size_t column = 0;
};

CursorPlace cursor_place(const std::string& text, std::size_t at)
{
    const std::size_t cursor = std::min(at, text.size());
    const std::size_t line_start = text.rfind('\n', cursor == 0 ? 0 : cursor - 1);
    const std::size_t column =
        cursor == 0 ? 0 : (line_start == std::string::npos ? cursor : cursor - (line_start + 1));
    std::size_t real_lines = 0, line = 0, last_real = 0, start = 0;
    const std::string_view view_text(text);
    while (true) {
        const std::size_t end = view_text.find('\n', start);
        const std::string_view content =
            view_text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!body::is_placeholder_line(content)) {
            ++real_lines;
            last_real = line;
        }
        if (end == std::string_view::npos || end >= cursor) break;
        start = end + 1;
        ++line;
    }
    return CursorPlace{real_lines == 0 ? 0 : real_lines - 1, real_lines == 0 ? line : line - last_real,
                       column};
}

// The byte of the editor text `text` at that place, the column cut to its line; below its real
// line, only as far as placeholder lines go on there.
std::size_t cursor_offset(const std::string& text, CursorPlace place)
{
    auto target = body::real_line_offset(text, place.real_line);
    if (!target) return text.size();
    std::size_t at = 0;
    for (std::size_t i = 0; i < *target; ++i)
        at = text.find('\n', at) + 1;
    for (std::size_t k = 0; k < place.below; ++k) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        const std::size_t next_end = text.find('\n', end + 1);
        const std::string_view next = std::string_view(text).substr(
            end + 1, (next_end == std::string::npos ? text.size() : next_end) - (end + 1));
        if (!body::is_placeholder_line(next)) break;
        at = end + 1;
    }
    const std::size_t end = text.find('\n', at);
    const std::size_t length = (end == std::string::npos ? text.size() : end) - at;
    std::size_t offset = at + std::min(place.column, length);
    while (offset > at && !analysis::is_char_boundary(text, offset))
        --offset;
    return offset;
}

// The byte where line `line` of the text begins (the end for a line past the last).
std::size_t line_start(const std::string& text, int line)
{
    std::size_t at = 0;
    for (int i = 0; i < line; ++i) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) return text.size();
        at = end + 1;
    }
    return at;
}

int line_of(const std::string& text, std::size_t offset)
{
    return static_cast<int>(
        std::count(text.begin(), text.begin() + long(std::min(offset, text.size())), '\n'));
}

} // namespace

void Tesmora::refresh_placeholder_lines()
{
    body::BodyEditor& body = body::as_body(inputs.body_editor);
    const std::string text = body.text();
    if (text.find("](tesmora:") == std::string::npos) return;
    const std::string next = add_placeholder_lines(body::strip_placeholder_lines(text));
    if (next == text) return;

    // A cursor on a placeholder line goes to the image line above: those lines are counted anew.
    CursorPlace place = cursor_place(text, body.cursor_byte());
    place.below = 0;
    editing.loading_inputs = true;
    body.set_text(next);
    editing.loading_inputs = false;
    analyse_editor_text();
    body.set_cursor_byte(body::real_line_offset(next, place.real_line) ? cursor_offset(next, place) : 0);
    notify();
}

void Tesmora::show_merged_text(const std::string& title, const std::string& merged,
                               const std::vector<std::size_t>& ours_lines)
{
    body::BodyEditor& body = body::as_body(inputs.body_editor);
    const std::string text = body.text();
    const std::string ours = body::strip_placeholder_lines(text);
    CursorPlace cursor = cursor_place(text, body.cursor_byte());
    CursorPlace anchor = cursor_place(text, body.anchor_byte());
    const body::BodyEditor::TopLine top = body.top_line();
    CursorPlace top_place = cursor_place(text, line_start(text, top.line));

    // The line after a final line break of the editor's text, where the user was about to write,
    // may be gone from the merge: a write elsewhere that appended to the note took its line break
    // (an assistant's addition, a body written without it). The editor keeps that line for the
    // user, below the rest; otherwise what is typed next would be glued to the line that took its
    // place, an image line (which then shows no picture) or a line written elsewhere.
    std::string next_body = merged;
    const std::size_t last_line = static_cast<std::size_t>(std::count(ours.begin(), ours.end(), '\n'));
    const auto on_last_line = [&](const CursorPlace& place) {
        return place.real_line == last_line && place.below == 0;
    };
    const bool keep_last_line = ours.ends_with('\n') && !merged.empty() && !merged.ends_with('\n') &&
                                (on_last_line(cursor) || on_last_line(anchor));
    if (keep_last_line) next_body += '\n';
    const std::size_t merged_last =
        static_cast<std::size_t>(std::count(next_body.begin(), next_body.end(), '\n'));
    const auto moved = [&](CursorPlace place) {
        if (keep_last_line && on_last_line(place))
            place.real_line = merged_last;
        else if (!ours_lines.empty())
            place.real_line = ours_lines[std::min(place.real_line, ours_lines.size() - 1)];
        return place;
    };
    cursor = moved(cursor);
    anchor = moved(anchor);
    top_place = moved(top_place);

    editing.loading_inputs = true;
    if (inputs.title_input->text().toStdString() != title) {
        const int at = inputs.title_input->cursorPosition();
        inputs.title_input->setText(QString::fromStdString(title));
        inputs.title_input->setCursorPosition(at);
    }
    const std::string next = add_placeholder_lines(next_body);
    if (text != next) {
        body.set_text(next);
        // The cursor first: putting it scrolls to it, and the scroll stays as it was.
        body.set_selection_bytes(cursor_offset(next, anchor), cursor_offset(next, cursor));
        body.set_top_line({line_of(next, cursor_offset(next, top_place)), top.lines_into});
    }
    editing.loading_inputs = false;
    // The line kept is the user's, not yet stored: an edit like any other.
    if (keep_last_line)
        on_editor_changed();
    else
        analyse_editor_text();
    notify();
}

void Tesmora::follow_stored_text(const std::string& title, const std::string& body)
{
    // Without edits in the editor, its text is the base and the stored text wins wherever it
    // differs; the merge tells where each line of the editor now stands.
    const std::string shown = editor_body();
    const analysis::LineMerge moved = analysis::merge_lines(shown, shown, body);
    editing.editor_base_title = title;
    editing.editor_base_body = body;
    show_merged_text(title, moved.text, moved.ours_lines);
}

} // namespace tesmora::ui::app
