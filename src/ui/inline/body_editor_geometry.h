#pragma once
// The body editor's layout as the inline blocks read it: its viewport is the text area, and the
// lines laid out for display are those within one viewport height above or below it.

#include "ui/body/body_editor.h"
#include "ui/inline/anchoring.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

class QWidget;

namespace tesmora::ui::inline_blocks {

class BodyEditorGeometry final : public EditorGeometry
{
public:
    // The editor's report now, in the coordinates of `frame` (the box the editor lies in), over
    // `text` (its text() with `lines` its line table); none while the editor is hidden or has no
    // room yet.
    static std::optional<BodyEditorGeometry> of(const body::BodyEditor& editor, const QWidget& frame,
                                                std::string_view text, const std::vector<std::size_t>& lines);

    std::optional<QRectF> text_area() const override { return area_; }
    std::optional<QPointF> position(std::size_t byte) const override;
    qreal line_height() const override { return body::LINE_HEIGHT; }
    // The editor's own position (UTF-16) of a byte offset.
    int document_position(std::size_t byte) const;

private:
    BodyEditorGeometry(const body::BodyEditor& editor, QRectF area, std::string_view text,
                       const std::vector<std::size_t>& lines, body::BodyEditor::LaidOutBlocks laid);
    // The line of a byte offset (clamped to the text) and its column in UTF-16 units.
    std::pair<std::size_t, int> line_and_column(std::size_t byte) const;

    const body::BodyEditor* editor_;
    QRectF area_;
    std::string_view text_;
    const std::vector<std::size_t>* lines_;
    body::BodyEditor::LaidOutBlocks laid_;
};

} // namespace tesmora::ui::inline_blocks
