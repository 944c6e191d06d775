/*
 * Places items in rows and measures the height they need with the same walk: with `apply` false,
 * place moves nothing and only returns the height. The minimum size comes from the largest item
 * sizes, since rows can wrap down to one item each.
 */
#include "ui/photos/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace tesmora::ui::photos {

FlowLayout::FlowLayout(QWidget* parent, int gap) : kit::PlacingLayout(parent), gap_(gap)
{
    setContentsMargins(0, 0, 0, 0);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : items())
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

int FlowLayout::place(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x(), y = area.y(), line_height = 0;
    for (QLayoutItem* item : items()) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        // The first item of a row never wraps, even when too wide. With width 100 and gap 4, items
        // of 40 start at 0 and 44; the third would end at 128 and wraps.
        if (x > area.x() && x + size.width() > area.x() + area.width()) {
            x = area.x();
            y += line_height + gap_;
            line_height = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap_;
        line_height = std::max(line_height, size.height());
    }
    const QMargins m = contentsMargins();
    return y + line_height - rect.y() + m.bottom();
}

} // namespace tesmora::ui::photos
