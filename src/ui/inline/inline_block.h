#pragma once
// The inline blocks of one render, as the layer over the body editor shows them: photo blocks over
// image lines, secret overlays over confirmed passwords, copy buttons after lines that hold a
// secret, and split markers at topic boundaries. Each is built from the editor text and the
// editor's layout by the functions below, which keep nothing between renders; the layer turns them
// into widgets and keeps those that did not change.

#include "analysis/topics.h"
#include "records/records.h"
#include "secrets/detect.h"
#include "ui/inline/anchoring.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tesmora::ui::inline_blocks {

// A photo drawn over its image line and the placeholder lines under it.
struct PhotoBlock
{
    std::string image_id;
    QRectF rect;
    std::vector<std::string> words;
    bool in_flight = false;
    std::shared_ptr<const QImage> picture;
};

// The masked box over one occurrence of a confirmed password; `revealed` while the pointer is over
// an occurrence of the same value.
struct SecretOverlay
{
    std::size_t index = 0; // of the hit, numbering the element ids
    std::string value;
    std::string digest;
    QRectF rect;
    bool revealed = false;
};

// "Copier" / "Copy" after the end of a line that holds a secret; its width is its content's.
struct CopyButton
{
    std::size_t index = 0;
    std::string value;
    std::string label;
    QPointF top_left;
    qreal height = 0;
};

// The scissors and dashed rule at a topic boundary.
struct SplitMarker
{
    std::size_t segment = 0;
    QRectF rect;
};

// The byte range of the editor text a block is tied to, as of the render that placed it, and the
// point of its start then; `document_position` is that start in the editor's own positions.
struct TextAnchor
{
    std::size_t start = 0;
    std::size_t end = 0;
    QPointF fallback;
    int document_position = -1;
};

struct InlineBlock
{
    std::variant<PhotoBlock, SecretOverlay, CopyButton, SplitMarker> content;
    std::optional<TextAnchor> anchor;

    // "photo-{id}", "secret-{i}", "copier-{i}"; a split marker has no element id.
    std::string element_id() const;
    // What tells one block from another across renders, markers included.
    std::string key() const;
};

// Ties the last block of the list to the range; nothing on an empty list.
void anchor_to_editor_text(std::vector<InlineBlock>& blocks, std::size_t start, std::size_t end,
                           QPointF fallback);

// The editor text of one render with its line table.
struct EditorText
{
    explicit EditorText(std::string_view text);
    std::string_view line(std::size_t i) const;

    std::string_view text;
    std::vector<std::size_t> lines;
};

// What the renderer knows of the photo an image line names: its search words, the stored picture's
// size in pixels and whether the model is looking at it; `picture` decodes it to cover a size.
struct PhotoSource
{
    std::vector<std::string> words;
    std::pair<uint32_t, uint32_t> size;
    bool in_flight = false;
    std::function<std::shared_ptr<const QImage>(QSizeF shown)> picture;
};
using PhotoLookup = std::function<std::optional<PhotoSource>(std::string_view image_id)>;

// The size a photo is drawn at: at most 520 px wide and at most the room of the text area (its
// width less 16) and, when known, of the room right of the block's left edge less 28; never below
// 80 px; the picture's proportions kept. A zero side counts as 1.
QSizeF photo_block_size(std::pair<uint32_t, uint32_t> picture, qreal text_area_width,
                        std::optional<qreal> room_right);

// One photo block per image line whose photo is known, from whichever of its line and its
// placeholder lines is laid out. `box_width` is the width of the editor box the blocks lie in.
void append_photo_blocks(std::vector<InlineBlock>& out, const EditorText& text, const EditorGeometry& editor,
                         std::optional<qreal> box_width, const PhotoLookup& lookup);

// The overlays of confirmed passwords (`hits` found in the editor text) and one copy button per
// line for the first qualifying secret of that line.
void append_secret_blocks(std::vector<InlineBlock>& out, const EditorText& text, const EditorGeometry& editor,
                          const std::vector<secrets::SecretHit>& hits, const records::SecretMarks& marks,
                          const std::optional<std::string>& revealed);

// A marker at the first line of every segment but the first (lines of the stored body), from 24 px
// left of the text area (never left of the editor box) to the text area's right edge.
void append_split_markers(std::vector<InlineBlock>& out, const EditorText& text, const EditorGeometry& editor,
                          const std::vector<analysis::TopicSegment>& segments);

// The label of a secret's kind in the interface language.
std::string secret_label(secrets::SecretKind kind);

// The glowing dots of a masked box w x h at progress t (0 to 1) of their 4-second cycle.
struct Dot
{
    QRectF rect;
    double alpha = 0;
};
std::size_t dot_count(qreal width);
std::vector<Dot> dots_at(qreal width, qreal height, double t);

} // namespace tesmora::ui::inline_blocks
