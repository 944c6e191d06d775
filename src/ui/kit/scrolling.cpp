/*
 * Sets up scroll areas without a frame or background and draws a thin bar of its own over their
 * right edge. The bar keeps no scroll position: the area's hidden scroll bar holds it, thumb()
 * turns its range and value into a rectangle, and value_at() turns a dragged thumb back into a
 * value. Signals of the hidden bar and events of the area and its viewport lead to follow() or a
 * repaint, so wheel, keys and drags all end in the same drawing.
 */
#include "ui/kit/scrolling.h"

#include "ui/kit/accessible.h"
#include "ui/theme/palette.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace tesmora::ui::kit {

namespace {

constexpr int MIN_THUMB = 24; // a thumb never shorter than this, however long the content
constexpr int INSET = 2;      // from the viewport's right edge
// From its top and bottom: a screen's area ends at the content frame's rounded corners (radius 12),
// which a thumb at the very end of its track would run through.
constexpr int END_INSET = 12;

} // namespace

QScrollArea* column_scroll_area(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    add_overlay_scroll_bar(*scroll);
    return scroll;
}

void set_column_content(QScrollArea& scroll, QWidget* content)
{
    scroll.setWidget(content);
    // Has to come after setWidget, which would turn the fill on again.
    content->setAutoFillBackground(false);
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
    add_overlay_scroll_bar(list);
    present_rows(list);
}

OverlayScrollBar* add_overlay_scroll_bar(QAbstractScrollArea& area)
{
    // Only direct children are searched, so the bar of another scroll area nested in the content
    // is not taken for this one's; a second call gives back the first bar.
    if (auto* existing = area.findChild<OverlayScrollBar*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new OverlayScrollBar(area);
}

// The scroll bar is bound here for good, so the area must keep the one it has now. A changed range
// can show, hide or resize the thumb and needs follow(); a changed value only moves it, and a
// repaint is enough.
OverlayScrollBar::OverlayScrollBar(QAbstractScrollArea& area)
    : QWidget(&area), area_(area), bar_(*area.verticalScrollBar())
{
    area_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    connect(&bar_, &QScrollBar::rangeChanged, this, [this] { follow(); });
    connect(&bar_, &QScrollBar::valueChanged, this, [this] { update(); });
    area_.installEventFilter(this);
    area_.viewport()->installEventFilter(this);
    follow();
}

// Both the area and its viewport are watched, and the events still reach them, as the base filter
// lets them pass.
bool OverlayScrollBar::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::LayoutRequest:
        follow();
        break;
    case QEvent::ChildAdded:
        // Children the area adds later (its viewport's widgets) must not cover the bar.
        if (watched == &area_) raise();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayScrollBar::follow()
{
    const QRect port = area_.viewport()->geometry();
    // QRect::right() is the last pixel inside, hence the + 1: a viewport 300 wide at x 0, without
    // inset, puts the bar at 300 - 10 = 290.
    setGeometry(port.right() + 1 - right_inset_ - WIDTH, port.top(), WIDTH, port.height());
    const bool more = bar_.maximum() > bar_.minimum();
    // True just when the wanted state differs from the present one, so setVisible is not called
    // again on every resize.
    if (more == isHidden()) setVisible(more);
    if (more) raise();
    update();
}

void OverlayScrollBar::set_right_inset(int pixels)
{
    if (pixels == right_inset_) return;
    right_inset_ = pixels;
    follow();
}

// The thumb takes the share of the track that the page takes of the whole content. With height
// 424, span 600 and page 400, the track is 400 and the length 400 * 400 / 1000 = 160; at value 300
// the top is 12 + 240 * 300 / 600 = 132. The products are made in 64 bits, since a long content
// times the track can pass the range of int.
QRect OverlayScrollBar::thumb() const
{
    const int span = bar_.maximum() - bar_.minimum();
    if (span <= 0) return {};
    const int track = height() - 2 * END_INSET;
    const int page = std::max(1, bar_.pageStep());
    const int length = std::clamp(static_cast<int>(int64_t(track) * page / (span + page)), MIN_THUMB, track);
    const int room = track - length;
    const int top = END_INSET + static_cast<int>(int64_t(room) * (bar_.value() - bar_.minimum()) / span);
    return QRect(WIDTH - INSET - THUMB, top, THUMB, length);
}

// The inverse of thumb(), for the same length: top 132 gives at = 120 and (120 * 600 + 120) / 240
// = 300. Adding half of room rounds to the nearest value, and a top beyond the track is held at
// its ends.
int OverlayScrollBar::value_at(int thumb_top) const
{
    const QRect current = thumb();
    const int room = height() - 2 * END_INSET - current.height();
    if (room <= 0) return bar_.minimum();
    const int span = bar_.maximum() - bar_.minimum();
    const int at = std::clamp(thumb_top - END_INSET, 0, room);
    return bar_.minimum() + static_cast<int>((int64_t(at) * span + room / 2) / room);
}

void OverlayScrollBar::paintEvent(QPaintEvent*)
{
    const QRect box = thumb();
    if (box.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A drag keeps the thumb lit even while hovered_ is false.
    const bool lit = hovered_ || grab_ >= 0;
    painter.setBrush(lit ? theme::with_alpha(theme::PALETTE.muted_text(), 0.7) : theme::PALETTE.control());
    painter.drawRoundedRect(QRectF(box), THUMB / 2.0, THUMB / 2.0);
}

void OverlayScrollBar::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void OverlayScrollBar::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}

void OverlayScrollBar::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    const QRect box = thumb();
    const int y = event->position().toPoint().y();
    if (y >= box.top() && y <= box.bottom()) {
        // Keeping the distance from the thumb's top stops it from jumping under the pointer:
        // grabbed at y 140 with its top at 132, it keeps 8, and a move to y 150 asks for top 142.
        grab_ = y - box.top();
    } else {
        // A press beside the thumb moves a page towards it, as a scroll bar's track does.
        bar_.triggerAction(y < box.top() ? QAbstractSlider::SliderPageStepSub
                                         : QAbstractSlider::SliderPageStepAdd);
    }
    update();
}

void OverlayScrollBar::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (grab_ < 0) return;
    bar_.setValue(value_at(event->position().toPoint().y() - grab_));
}

// The release of whichever button ends the drag; -1 marks that none is under way, as 0 is a valid
// grab on the thumb's first row.
void OverlayScrollBar::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    grab_ = -1;
    update();
}

} // namespace tesmora::ui::kit
