/*
 * Keeps a layout's items in an owned list and leaves their arrangement to the subclass's place(),
 * which heightForWidth calls to measure and setGeometry calls to move them.
 */
#include "ui/kit/placing_layout.h"

namespace tesmora::ui::kit {

PlacingLayout::~PlacingLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void PlacingLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

int PlacingLayout::count() const
{
    return static_cast<int>(items_.size());
}

QLayoutItem* PlacingLayout::itemAt(int index) const
{
    return items_.value(index);
}

// An index out of range gives null, which ends the destructor's loop; an item taken out belongs to
// the caller.
QLayoutItem* PlacingLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

bool PlacingLayout::hasHeightForWidth() const
{
    return true;
}

int PlacingLayout::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

void PlacingLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

} // namespace tesmora::ui::kit
