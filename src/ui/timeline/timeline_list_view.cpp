#include "ui/timeline/timeline_list_view.h"

#include "ui/kit/scrolling.h"
#include "ui/timeline/timeline_delegate.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>

namespace tesmora::ui::timeline {

namespace {
constexpr int BATCH_ROWS = 60;
}

TimelineListView::TimelineListView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("fil"));
    kit::set_up_row_list(*this);
    setLayoutMode(QListView::Batched);
    setBatchSize(BATCH_ROWS);
    verticalScrollBar()->setSingleStep(24);
}

void TimelineListView::set_card_delegate(TimelineDelegate* delegate)
{
    delegate_ = delegate;
    setItemDelegate(delegate);
}

void TimelineListView::restart_layout()
{
    if (layoutMode() != QListView::Batched) setLayoutMode(QListView::Batched);
}

void TimelineListView::scroll_to_row(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount()) return;
    // A batched layout may not have reached the row yet: the first jump lays out every row at once,
    // later ones find them laid out.
    if (layoutMode() != QListView::SinglePass) {
        setLayoutMode(QListView::SinglePass);
        doItemsLayout();
    }
    executeDelayedItemsLayout();
    const QRect target = rectForIndex(model()->index(row, 0));
    verticalScrollBar()->setValue(target.top());
}

void TimelineListView::mouseMoveEvent(QMouseEvent* event)
{
    QListView::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    const bool over_card =
        delegate_ && index.isValid() && delegate_->card_rect(visualRect(index), index).contains(at);
    viewport()->setCursor(over_card ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

void TimelineListView::leaveEvent(QEvent* event)
{
    QListView::leaveEvent(event);
    viewport()->update();
}

void TimelineListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // A card wraps its texts to the row's width, so at another width every row has another height.
    // QListView lays its rows out again only when its height changes (the direction its rows flow
    // in): a list rebuilt while its screen was hidden, then shown at its real width, kept the
    // heights measured at the old one, with gaps between the cards.
    if (event->size().width() != event->oldSize().width()) scheduleDelayedItemsLayout();
}

} // namespace tesmora::ui::timeline
