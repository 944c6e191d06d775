#pragma once
// The body editor's document layout: every visual line is exactly LINE_HEIGHT pixels high, whatever
// the font, because the room left under a photo is counted in such lines. QPlainTextEdit takes the
// line height from the font and ignores the block format's line height, so this layout moves each
// laid-out line to its slot and reports blocks as whole multiples of the line height.

#include <QPlainTextDocumentLayout>

namespace tesmora::ui::body {

inline constexpr int LINE_HEIGHT = 25;

class FixedLineLayout : public QPlainTextDocumentLayout
{
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

    QRectF blockBoundingRect(const QTextBlock& block) const override;

private:
    // Puts the block's lines at their slots, each line centred in its slot.
    static void place_lines(const QTextBlock& block);
};

} // namespace tesmora::ui::body
