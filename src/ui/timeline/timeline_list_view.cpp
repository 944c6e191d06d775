#include "ui/timeline/timeline_list_view.h"

#include "ui/kit/scrolling.h"
#include "ui/timeline/timeline_delegate.h"
#include "ui/timeline/timeline_model.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimerEvent>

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
    // Tab reaches the list; a click opens a card and leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

namespace {

bool is_card(const QModelIndex& index)
{
    return index.isValid() && !index.data(TimelineModel::NoteIdRole).toString().isEmpty();
}

} // namespace

QModelIndex TimelineListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex index = QListView::moveCursor(action, modifiers);
    if (!model() || is_card(index)) return index;
    // A month heading is passed over in the direction of the move (from the top: downwards).
    const bool up = action == MoveUp || action == MovePrevious || action == MovePageUp || action == MoveEnd;
    const int rows = model()->rowCount();
    for (int row = index.isValid() ? index.row() : 0; row >= 0 && row < rows; row += up ? -1 : 1) {
        if (const QModelIndex at = model()->index(row, 0); is_card(at)) return at;
    }
    return currentIndex();
}

void TimelineListView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        if (delegate_ && !event->isAutoRepeat() && is_card(currentIndex()))
            Q_EMIT delegate_->card_clicked(currentIndex().data(TimelineModel::NoteIdRole).toString());
        return;
    }
    QListView::keyPressEvent(event);
}

void TimelineListView::set_card_delegate(TimelineDelegate* delegate)
{
    delegate_ = delegate;
    setItemDelegate(delegate);
}

void TimelineListView::set_rows_model(TimelineModel* model)
{
    rows_ = model;
    setModel(model);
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

bool TimelineListView::laid_out_to_the_end() const
{
    const int rows = model() ? model()->rowCount() : 0;
    return rows == 0 || rectForIndex(model()->index(rows - 1, 0)).isValid();
}

int TimelineListView::row_at_top() const
{
    return first_row_reaching(verticalOffset());
}

// The first row laid out whose bottom is at or below `y` (in the list's contents); the row count
// when there is none. The rows laid out are the first ones, each below the one before.
int TimelineListView::first_row_reaching(int y) const
{
    int first = 0, last = model() ? model()->rowCount() : 0;
    while (first < last) {
        const int middle = first + (last - first) / 2;
        const QRect at = rectForIndex(model()->index(middle, 0));
        if (at.isValid() && at.bottom() < y)
            first = middle + 1;
        else
            last = middle;
    }
    return first;
}

QModelIndex TimelineListView::indexAt(const QPoint& point) const
{
    const QModelIndex found = QListView::indexAt(point);
    if (found.isValid() || !model() || laid_out_to_the_end()) return found;
    // QListView finds no row before a batched layout reaches the last: clicks and the hover over
    // the cards already drawn would do nothing for seconds over a large store.
    const QPoint at = point + QPoint(horizontalOffset(), verticalOffset());
    const int row = first_row_reaching(at.y());
    if (row >= model()->rowCount()) return {};
    const QModelIndex index = model()->index(row, 0);
    return rectForIndex(index).contains(at) ? index : QModelIndex();
}

void TimelineListView::timerEvent(QTimerEvent* event)
{
    // Qt lays the rows out a batch at a time from a timer of the list's own, hidden or not, and
    // offers no way to pause it: a list left hidden in the middle of its rows would go on measuring
    // them, a batch every turn of the event loop, while another screen is used.
    const QSize before = contentsSize();
    QListView::timerEvent(event);
    if (isVisible() || !rows_ || rows_->rows_held_back() || contentsSize() == before) return;
    if (!laid_out_to_the_end()) hold_rows_back(event);
}

void TimelineListView::hold_rows_back(QTimerEvent* batch)
{
    held_at_ = Place{verticalScrollBar()->value(), row_at_top(),
                     currentIndex().isValid() ? currentIndex().row() : -1};
    rows_->hold_rows_back();
    // The batch's timer, given no rows, finds its layout done and stops.
    QListView::timerEvent(batch);
}

void TimelineListView::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    if (rows_ && rows_->rows_held_back()) take_rows_back();
    held_at_.reset();
}

void TimelineListView::take_rows_back()
{
    const Place place = held_at_.value_or(Place{});
    rows_->take_rows_back();
    // The rows down to a batch past the one at the top are laid out now (as far as the list had
    // measured them, mostly), the rest in batches as before.
    const int batch = batchSize();
    setBatchSize(place.top_row + batch);
    doItemsLayout();
    setBatchSize(batch);
    if (place.current_row >= 0)
        selectionModel()->setCurrentIndex(model()->index(place.current_row, 0),
                                          QItemSelectionModel::NoUpdate);
    verticalScrollBar()->setValue(place.scroll);
}

} // namespace tesmora::ui::timeline
