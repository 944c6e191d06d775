#include "ui/body/fixed_line_layout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace tesmora::ui::body {

void FixedLineLayout::place_lines(const QTextBlock& block)
{
    QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine line = layout->lineAt(i);
        const qreal y = i * LINE_HEIGHT + (LINE_HEIGHT - line.height()) / 2;
        if (line.y() != y) line.setPosition(QPointF(line.x(), y));
    }
}

QRectF FixedLineLayout::blockBoundingRect(const QTextBlock& block) const
{
    // The base lays the block out when it has no lines yet; every reader of a block's geometry
    // (painting, the cursor, hit tests) comes through here first.
    QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
    if (!block.isValid() || !block.isVisible()) return rect;
    place_lines(block);
    const qreal margin = block.next().isValid() ? 0 : document()->documentMargin();
    rect.setHeight(block.layout()->lineCount() * LINE_HEIGHT + margin);
    return rect;
}

} // namespace tesmora::ui::body
