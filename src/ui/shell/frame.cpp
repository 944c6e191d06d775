#include "ui/shell/frame.h"

#include "ui/app/tesmora.h"
#include "ui/kit/accessible.h"
#include "ui/kit/box.h"
#include "ui/kit/focus_order.h"
#include "ui/shell/narrow_layout.h"
#include "ui/theme/palette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace tesmora::ui::shell {

using theme::PALETTE;

namespace {

constexpr qreal frame_radius = 12;

// Paints the window background over what lies outside the frame's rounded corners, so that the
// screens inside are clipped to the rounding without a jagged mask.
class CornerMask : public QWidget
{
public:
    explicit CornerMask(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        const qreal radii[4] = {frame_radius, frame_radius, frame_radius, frame_radius};
        outside = outside.subtracted(kit::rounded_rect_path(QRectF(rect()), radii));
        painter.fillPath(outside, PALETTE.spare_surface());
    }
};

} // namespace

Body::Body(app::Tesmora& view, QWidget* parent) : QWidget(parent), view_(view)
{
    // The root view holds the focus when no control does: Tab from there starts the same order.
    view_.installEventFilter(this);
    // The window opens with the focus on the root view, not on the first control Qt's chain holds
    // (the new-note button, which Space would then press without a ring saying so).
    view_.setFocus(Qt::OtherFocusReason);
}

bool Body::focusNextPrevChild(bool next)
{
    return kit::move_focus(view_, next);
}

bool Body::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are looked at: the view may be half destroyed when other events come.
    if (watched == &view_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        const bool back = key->key() == Qt::Key_Backtab ||
                          (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            (QApplication::focusWidget() == &view_ || !QApplication::focusWidget())) {
            // With no control to go to, the Tab is used up all the same.
            (void)kit::move_focus(view_, !back);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Body::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place_overlays();
}

void Body::place_overlays()
{
    const QRect area = rect();
    if (view_.new_note_button_) {
        view_.new_note_button_->move(area.width() - 16 - view_.new_note_button_->width(),
                                     area.height() - 16 - view_.new_note_button_->height());
    }
    if (view_.drawer_backdrop_) view_.drawer_backdrop_->setGeometry(area);
    if (view_.drawer_) view_.drawer_->place(area.height());
}

ContentFrame::ContentFrame(QWidget* parent)
    : QWidget(parent), layout_(new QHBoxLayout(this)), corners_(new CornerMask(this))
{
    setObjectName(QStringLiteral("contenu"));
    // It fills its whole rectangle (the corners are the mask's): nothing under it is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void ContentFrame::set_rounded(bool rounded)
{
    if (rounded == rounded_) return;
    rounded_ = rounded;
    corners_->setVisible(rounded);
    update();
}

void ContentFrame::add_panel(QWidget* panel, int stretch)
{
    layout_->addWidget(panel, stretch);
    corners_->raise();
}

void ContentFrame::set_overlay(QWidget* overlay)
{
    overlay_ = overlay;
    overlay_->setParent(this);
    kit::set_focus_scope(*overlay_, true);
    kit::set_covers_siblings(*overlay_);
    restack();
}

void ContentFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), PALETTE.black());
}

void ContentFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    restack();
}

void ContentFrame::restack()
{
    if (overlay_) {
        overlay_->setGeometry(rect());
        overlay_->raise();
    }
    corners_->setGeometry(rect());
    corners_->raise();
}

} // namespace tesmora::ui::shell
