/*
 * Builds the blocks of one render from the editor text and its layout. The three append functions
 * walk image lines, secret hits or topic segments, skip what has no place in the layout, push a
 * block and at once tie it to its byte range with anchor_to_editor_text. The text, its line table,
 * the hits and the geometry must all describe the same text, since byte offsets pass freely
 * between them. Sizes and the dots of a masked box are worked out by functions that depend on
 * their arguments alone.
 */
#include "ui/inline/inline_block.h"

#include "analysis/unicode.h"
#include "secrets/digest.h"
#include "ui/body/image_lines.h"
#include "ui/theme/language.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <type_traits>

namespace tesmora::ui::inline_blocks {

namespace {

constexpr qreal LARGEST_PHOTO = 520;
constexpr qreal SMALLEST_PHOTO = 80;

bool contains(const std::vector<std::string>& list, const std::string& digest)
{
    return std::find(list.begin(), list.end(), digest) != list.end();
}

} // namespace

std::string InlineBlock::element_id() const
{
    return std::visit(
        [](const auto& block) -> std::string {
            using T = std::decay_t<decltype(block)>;
            if constexpr (std::is_same_v<T, PhotoBlock>) return "photo-" + block.image_id;
            if constexpr (std::is_same_v<T, SecretOverlay>) return fmt::format("secret-{}", block.index);
            if constexpr (std::is_same_v<T, CopyButton>) return fmt::format("copier-{}", block.index);
            return {};
        },
        content);
}

// A photo's key follows its image id, so it survives a move to another line. Overlays and copy
// buttons are numbered by hit, so their keys shift when an earlier hit appears or goes.
std::string InlineBlock::key() const
{
    if (const auto* marker = std::get_if<SplitMarker>(&content))
        return fmt::format("~split-{}", marker->segment);
    return element_id();
}

// Call it right after the push_back it belongs to, as it writes to whatever block is last. It
// leaves document_position at -1, which the layer takes as having no cursor to follow.
void anchor_to_editor_text(std::vector<InlineBlock>& blocks, std::size_t start, std::size_t end,
                           QPointF fallback)
{
    if (blocks.empty()) return;
    blocks.back().anchor = TextAnchor{start, end, fallback};
}

// Only a view of the text is held, so the string behind it must outlive this object.
EditorText::EditorText(std::string_view text) : text(text), lines(line_table(text)) {}

std::string_view EditorText::line(std::size_t i) const
{
    const std::size_t start = lines[i];
    const std::size_t end = i + 1 < lines.size() ? lines[i + 1] - 1 : text.size();
    return text.substr(start, end - start);
}

QSizeF photo_block_size(std::pair<uint32_t, uint32_t> picture, qreal text_area_width,
                        std::optional<qreal> room_right)
{
    const auto w1 = static_cast<float>(std::max<uint32_t>(picture.first, 1));
    const auto h1 = static_cast<float>(std::max<uint32_t>(picture.second, 1));
    auto available = static_cast<float>(text_area_width - 16);
    // A NaN room counts as unknown.
    if (room_right && !std::isnan(*room_right))
        available = std::min(available, static_cast<float>(*room_right));
    // A 1000 x 500 picture in an area 416 wide has 400 available and is drawn at 400 x 200. The 80
    // is a floor for the room, not for the picture: one 40 px wide stays at 40.
    const float width = std::min(std::min(w1, static_cast<float>(LARGEST_PHOTO)),
                                 std::max(available, static_cast<float>(SMALLEST_PHOTO)));
    const float height = width * h1 / w1;
    return {width, height};
}

void append_photo_blocks(std::vector<InlineBlock>& out, const EditorText& text, const EditorGeometry& editor,
                         std::optional<qreal> box_width, const PhotoLookup& lookup)
{
    const auto area = editor.text_area();
    if (!area) return;
    const std::size_t count = text.lines.size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto id = body::parse_image_line(text.line(i));
        if (!id) continue;
        std::size_t placeholders = 0;
        while (i + 1 + placeholders < count && body::is_placeholder_line(text.line(i + 1 + placeholders)))
            ++placeholders;
        std::optional<InlineAnchor> anchor;
        // The image line is tried first, then its placeholder lines, so a photo whose top is
        // outside the layout still gets a place. The anchor's block_point is k lines up, so the
        // photo's top does not depend on which line answered.
        for (std::size_t k = 0; k <= placeholders && !anchor; ++k)
            anchor = inline_anchor_for_line(text.lines, text.text, i, k, editor.line_height(), editor);
        if (!anchor) continue;
        auto source = lookup(*id);
        if (!source) continue;
        const qreal ax = anchor->block_point.x(), ay = anchor->block_point.y();
        std::optional<qreal> room;
        if (box_width) room = *box_width - ax - 28;
        const QSizeF size = photo_block_size(source->size, area->width(), room);
        // The size must be settled first, because the picture is decoded to cover it. An empty
        // function and a null image both leave the line without a block.
        auto picture = source->picture ? source->picture(size) : nullptr;
        if (!picture) continue;
        out.push_back(InlineBlock{PhotoBlock{std::string(*id), QRectF(QPointF(ax, ay + 3), size),
                                             std::move(source->words), source->in_flight, std::move(picture)},
                                  std::nullopt});
        // The range and the point are those of the line that was laid out, which may be a
        // placeholder line; they must stay a pair, since later shifts are measured from that
        // point.
        anchor_to_editor_text(out, anchor->start, anchor->end, anchor->line_point);
    }
}

std::string secret_label(secrets::SecretKind kind)
{
    switch (kind) {
    case secrets::SecretKind::Password:
        return std::string(theme::tr("Mot de passe", "Password"));
    case secrets::SecretKind::UserName:
        return std::string(theme::tr("Utilisateur", "Username"));
    case secrets::SecretKind::Email:
        return std::string(theme::tr("Courriel", "Email"));
    }
    return {};
}

void append_secret_blocks(std::vector<InlineBlock>& out, const EditorText& text, const EditorGeometry& editor,
                          const std::vector<secrets::SecretHit>& hits, const records::SecretMarks& marks,
                          const std::optional<std::string>& revealed)
{
    const qreal line_height = editor.line_height();
    std::set<std::size_t> lines_with_button;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const secrets::SecretHit& hit = hits[i];
        const std::string digest = secrets::short_digest(hit.value);
        // A password needs its digest in marks.yes, while the other kinds count unless theirs is
        // in marks.no. A password skipped here does not claim its line, so a later hit can still
        // bring the copy button.
        if (hit.kind == secrets::SecretKind::Password) {
            if (!contains(marks.yes, digest)) continue;
            const auto start = window_point(editor, hit.start);
            const auto end = window_point(editor, hit.end);
            if (!start || !end) continue;
            // The box reaches 2 px left of the value and 6 px right of it: x from 100 to 160 gives
            // a box from 98 to 166.
            const QRectF rect(start->x() - 2, start->y() + 1, end->x() - start->x() + 8, line_height - 2);
            out.push_back(InlineBlock{
                SecretOverlay{i, hit.value, digest, rect, revealed && *revealed == digest}, std::nullopt});
            anchor_to_editor_text(out, hit.start, hit.end, *start);
        } else if (contains(marks.no, digest)) {
            continue;
        }

        const std::size_t line = line_of(text.lines, hit.start);
        // The line is claimed before its positions are checked, so it is tried once, for its first
        // qualifying hit only.
        if (!lines_with_button.insert(line).second) continue;
        const std::size_t line_start = text.lines[line];
        const std::size_t line_end =
            line + 1 < text.lines.size() ? text.lines[line + 1] - 1 : text.text.size();
        // Steps back from the last byte to the start of its character: in "mdp: é" the line ends
        // at 7, byte 6 is inside the "é", and the range becomes 5 to 7. On an empty line b is a +
        // 1, so the range still covers one byte.
        std::size_t a = line_end > line_start ? line_end - 1 : line_start;
        while (a > line_start && !analysis::is_char_boundary(text.text, a))
            --a;
        const std::size_t b = std::max(line_end, a + 1);
        const auto at_a = window_point(editor, a);
        const auto at_b = window_point(editor, b);
        if (!at_a || !at_b) continue;
        out.push_back(InlineBlock{CopyButton{i, hit.value, secret_label(hit.kind),
                                             QPointF(at_b->x() + 12, at_a->y() + 1), line_height - 2},
                                  std::nullopt});
        anchor_to_editor_text(out, a, b, *at_a);
    }
}

void append_split_markers(std::vector<InlineBlock>& out, const EditorText& text, const EditorGeometry& editor,
                          const std::vector<analysis::TopicSegment>& segments)
{
    const auto area = editor.text_area();
    if (!area) return;
    // The first segment has no boundary above it.
    for (std::size_t s = 1; s < segments.size(); ++s) {
        // Segments count the lines of the stored body; the editor text also has placeholder lines,
        // so the number must be converted before it can index text.lines.
        const auto line = body::real_line_offset(text.text, segments[s].first_line);
        if (!line || *line >= text.lines.size()) continue;
        const std::size_t start = text.lines[*line];
        const std::size_t end = character_end(text.text, start);
        const auto point = window_point(editor, start);
        if (!point || !editor.position(end)) continue;
        const bool after_blank = *line > 0 && analysis::trim(text.line(*line - 1)).empty();
        // y is the middle of the 16 px marker. After a blank line it falls in the middle of that
        // line, else just above the text: with the line at y 100 and a height of 20, 90 or 98.
        const qreal y = after_blank ? point->y() - editor.line_height() / 2 : point->y() - 2;
        // The scissors stand in the 24 px left of the text; an editor box with no room there keeps
        // them at its own left edge, over the start of the line.
        const qreal left = std::max<qreal>(area->x() - 24, 0);
        out.push_back(
            InlineBlock{SplitMarker{s, QRectF(left, y - 8, area->right() - left, 16)}, std::nullopt});
        anchor_to_editor_text(out, start, end, *point);
    }
}

std::size_t dot_count(qreal width)
{
    // About one dot per 20 px, leaving 8 px at each side: width 100 gives 84 / 20, rounded to 4.
    // The minimum of 2 is applied before the cast, so a box narrower than 16 px never turns a
    // negative number into an unsigned one.
    return static_cast<std::size_t>(std::max<double>(std::round((width - 16) / 20), 2));
}

std::vector<Dot> dots_at(qreal width, qreal height, double t)
{
    const std::size_t n = dot_count(width);
    // The step is stretched to fill the width exactly: 4 dots in a width of 100 stand 21 px apart
    // and are 10.5 px wide.
    const qreal step = (width - 16) / static_cast<qreal>(n);
    const qreal dot_width = std::max<qreal>(step / 2, 6);
    std::vector<Dot> dots;
    dots.reserve(n);
    for (std::size_t j = 0; j < n; ++j) {
        // As t goes from 0 to 1 the phase makes one full turn, so the cycle ends where it began.
        // The 2.1 radians per dot keep neighbours out of step.
        const double phase = 2 * std::numbers::pi * t + 2.1 * static_cast<double>(j);
        const qreal left = static_cast<qreal>(j) * step + 8 + 2.5 * std::sin(phase);
        // A dot sways 2.5 px to either side while its alpha runs between 0.6 and 0.9.
        dots.push_back(Dot{QRectF(left, height / 2 - 3, dot_width, 6), 0.75 + 0.15 * std::cos(phase)});
    }
    return dots;
}

} // namespace tesmora::ui::inline_blocks
