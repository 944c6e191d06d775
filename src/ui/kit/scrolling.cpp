#include "ui/kit/scrolling.h"

#include <QListView>
#include <QScrollArea>

namespace tesmora::ui::kit {

QScrollArea* column_scroll_area(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

void set_up_row_list(QListView& list)
{
    list.setFrameShape(QFrame::NoFrame);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setSelectionMode(QAbstractItemView::NoSelection);
    list.setFocusPolicy(Qt::NoFocus);
    list.setMouseTracking(true);
    list.viewport()->setAttribute(Qt::WA_Hover);
    list.setUniformItemSizes(false);
    list.setResizeMode(QListView::Adjust);
    list.setAutoFillBackground(false);
    list.viewport()->setAutoFillBackground(false);
}

} // namespace tesmora::ui::kit
