// The open note's text in the body editor: placeholder lines under its photos, the per-edit
// analysis and highlights, replacing the body from outside the editor, and copying with a toast.
#include "ui/app/tesmora.h"

#include "analysis/bullets.h"
#include "analysis/topics.h"
#include "secrets/detect.h"
#include "ui/body/body_editor.h"
#include "ui/body/body_highlighter.h"
#include "ui/body/image_lines.h"
#include "ui/inline/editor_secrets.h"
#include "ui/tags/hashtag_highlights.h"
#include "ui/theme/language.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>

#include <fmt/format.h>

namespace tesmora::ui::app {

std::optional<std::pair<uint32_t, uint32_t>> Tesmora::image_size(const std::string& image_id)
{
    if (auto cached = image_sizes.find(image_id); cached != image_sizes.end()) return cached->second;
    auto path = store.image_path(image_id);
    if (!path) return std::nullopt;
    // The header is enough: the pixels are not decoded.
    QImageReader reader(QString::fromStdString(path->string()));
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return std::nullopt;
    const std::pair<uint32_t, uint32_t> pair{static_cast<uint32_t>(size.width()),
                                             static_cast<uint32_t>(size.height())};
    image_sizes.emplace(image_id, pair);
    return pair;
}

std::optional<float> Tesmora::editor_width() const
{
    if (!*editor_bounds_cell) return std::nullopt;
    return static_cast<float>((*editor_bounds_cell)->width());
}

std::string Tesmora::add_placeholder_lines(const std::string& body)
{
    return body::add_placeholder_lines(
        body, [this](std::string_view id) { return image_size(std::string(id)); }, editor_width());
}

void Tesmora::analyse_editor_text()
{
    body::BodyEditor& body = body::as_body(body_editor);
    const std::string text = body.text();
    const std::string stored = body::strip_placeholder_lines(text);
    editor_analysis = EditorAnalysis{analysis::bullet_runs(stored), secrets::detect_secrets(stored),
                                     analysis::suggest_topic_split(stored)};
    // The inline blocks want the same secrets at their places in the editor text.
    if (auto moved = inline_blocks::secrets_in_editor_text(text, stored, editor_analysis.secret_hits)) {
        secrets_text_ = text;
        secrets_hits_ = std::move(*moved);
    }
    body.set_highlights(text, tags::editor_highlights(text));
    editor_highlights = body.highlighter();
}

void Tesmora::set_editor_body(const std::string& body)
{
    loading_inputs = true;
    body::as_body(body_editor).set_text(add_placeholder_lines(body));
    loading_inputs = false;
    on_editor_changed();
    save_open_note();
}

void Tesmora::copy_with_toast(const std::string& text, const std::string& label)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    show_toast(theme::tr_owned(fmt::format("{} copié", label), fmt::format("{} copied", label)));
    notify();
}

void Tesmora::refresh_placeholder_lines()
{
    body::BodyEditor& body = body::as_body(body_editor);
    const std::string text = body.text();
    if (text.find("](tesmora:") == std::string::npos) return;
    const std::string next = add_placeholder_lines(body::strip_placeholder_lines(text));
    if (next == text) return;

    // Where the cursor stands: its line, its byte column, and the real line that line belongs to
    // (a placeholder line belongs to the image line above it).
    const std::size_t cursor = std::min(body.cursor_byte(), text.size());
    const std::size_t line_start = text.rfind('\n', cursor == 0 ? 0 : cursor - 1);
    const std::size_t column =
        cursor == 0 ? 0 : (line_start == std::string::npos ? cursor : cursor - (line_start + 1));
    std::size_t real_lines = 0, start = 0;
    const std::string_view view_text(text);
    while (true) {
        const std::size_t end = view_text.find('\n', start);
        const std::string_view content =
            view_text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!body::is_placeholder_line(content)) ++real_lines;
        if (end == std::string_view::npos || end >= cursor) break;
        start = end + 1;
    }
    const std::size_t real = real_lines == 0 ? 0 : real_lines - 1;

    loading_inputs = true;
    body.set_text(next);
    loading_inputs = false;
    analyse_editor_text();

    std::size_t offset = 0;
    if (auto target = body::real_line_offset(next, real)) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < *target; ++i)
            at = next.find('\n', at) + 1;
        const std::size_t end = next.find('\n', at);
        const std::size_t length = (end == std::string::npos ? next.size() : end) - at;
        offset = at + std::min(column, length);
        while (offset > at && (static_cast<unsigned char>(next[offset]) & 0xC0) == 0x80)
            --offset;
    }
    body.set_cursor_byte(offset);
    notify();
}

} // namespace tesmora::ui::app
