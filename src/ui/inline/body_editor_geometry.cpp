/*
 * Takes a snapshot of the body editor's layout and answers byte offsets with points or document
 * positions. Both answers start from line_and_column, which goes from bytes to a line and a UTF-16
 * column, the units the editor works in. The object points to the editor and the line table and
 * only views the text, so all three must outlive it, and an edit or a scroll calls for a new one.
 */
#include "ui/inline/body_editor_geometry.h"

#include "ui/body/text_offsets.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

namespace tesmora::ui::inline_blocks {

std::optional<BodyEditorGeometry> BodyEditorGeometry::of(const body::BodyEditor& editor, const QWidget& frame,
                                                         std::string_view text,
                                                         const std::vector<std::size_t>& lines)
{
    const QWidget* viewport = editor.viewport();
    if (!editor.isVisible() || viewport->width() <= 0 || viewport->height() <= 0) return std::nullopt;
    // mapTo needs `frame` to be an ancestor of the viewport.
    const QRectF area(QPointF(viewport->mapTo(&frame, QPoint(0, 0))), QSizeF(viewport->size()));
    return BodyEditorGeometry(editor, area, text, lines, editor.laid_out_blocks(viewport->height()));
}

BodyEditorGeometry::BodyEditorGeometry(const body::BodyEditor& editor, QRectF area, std::string_view text,
                                       const std::vector<std::size_t>& lines,
                                       body::BodyEditor::LaidOutBlocks laid)
    : editor_(&editor), area_(area), text_(text), lines_(&lines), laid_(std::move(laid))
{
}

std::pair<std::size_t, int> BodyEditorGeometry::line_and_column(std::size_t byte) const
{
    // Without the clamp, byte - start would run past the text for an offset such as the end
    // character_end gives on an empty last line.
    byte = std::min(byte, text_.size());
    const std::size_t line = line_of(*lines_, byte);
    const std::size_t start = (*lines_)[line];
    return {line, body::utf16_position(text_.substr(start), byte - start)};
}

std::optional<QPointF> BodyEditorGeometry::position(std::size_t byte) const
{
    const auto [line, column] = line_and_column(byte);
    return editor_->slot_point(laid_, static_cast<int>(line), column);
}

int BodyEditorGeometry::document_position(std::size_t byte) const
{
    const auto [line, column] = line_and_column(byte);
    const QTextBlock block = editor_->document()->findBlockByNumber(static_cast<int>(line));
    // Text lines and document blocks are paired by number. A line without a block gives 0, which
    // is also the start of the document, so callers cannot tell the two apart.
    return block.isValid() ? block.position() + column : 0;
}

} // namespace tesmora::ui::inline_blocks
