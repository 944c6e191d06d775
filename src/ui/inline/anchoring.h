#pragma once
// Where the inline blocks stand: the body editor reports the place of a byte offset of its text, and
// every block is tied to a byte range so that it follows its text when the editor scrolls or the
// text moves. Points are in the coordinates of the editor box, the frame the inline-block layer
// covers.

#include <QPointF>
#include <QRectF>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tesmora::ui::inline_blocks {

// What the body editor reports of its layout at one moment.
class EditorGeometry
{
public:
    virtual ~EditorGeometry() = default;
    // The laid-out text area, in editor-box coordinates; none while the editor has no layout.
    virtual std::optional<QRectF> text_area() const = 0;
    // The top-left of the place of a byte offset in its visual line, relative to the text area's
    // origin; none when its line is not among the laid-out lines. An offset past the end of the
    // text is answered as the end; one inside a character as that character's start.
    virtual std::optional<QPointF> position(std::size_t byte) const = 0;
    virtual qreal line_height() const = 0;
};

// The text area's origin plus the offset's position: none without a layout or a position.
std::optional<QPointF> window_point(const EditorGeometry& editor, std::size_t byte);

// The byte offset at which each line starts: 0, then one past every "\n" (a text ending with "\n"
// has a last, empty line).
std::vector<std::size_t> line_table(std::string_view text);
// The index of the line that holds `byte` (the last line for an offset past the end).
std::size_t line_of(const std::vector<std::size_t>& lines, std::size_t byte);
// The end of the one-character range that starts at `start`: past a "\n" or the end of the text
// by one byte, else past the whole UTF-8 character; never past the text, never before start + 1.
std::size_t character_end(std::string_view text, std::size_t start);

// Where a block anchored at the start of line base + k stands: the byte range of that line's first
// character, the point of the base line's top-left (k lines above the anchor line) and the point
// of the anchor line itself.
struct InlineAnchor
{
    std::size_t start = 0;
    std::size_t end = 0;
    QPointF block_point;
    QPointF line_point;
};

// None when the editor has no layout or either end of the range has no position. Callers pass k
// only up to the number of lines that follow the base line.
std::optional<InlineAnchor> inline_anchor_for_line(const std::vector<std::size_t>& lines,
                                                   std::string_view text, std::size_t base_line,
                                                   std::size_t k, qreal line_height,
                                                   const EditorGeometry& editor);

} // namespace tesmora::ui::inline_blocks
