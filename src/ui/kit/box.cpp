#include "ui/kit/box.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tesmora::ui::kit {

QPainterPath rounded_rect_path(const QRectF& rect, const qreal radii[4])
{
    const qreal limit = std::min(rect.width(), rect.height()) / 2;
    const qreal tl = std::min(radii[0], limit), tr = std::min(radii[1], limit);
    const qreal br = std::min(radii[2], limit), bl = std::min(radii[3], limit);
    QPainterPath path;
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    if (tr > 0) path.arcTo(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr, 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    if (br > 0) path.arcTo(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    if (bl > 0) path.arcTo(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    if (tl > 0) path.arcTo(rect.left(), rect.top(), 2 * tl, 2 * tl, 180, -90);
    path.closeSubpath();
    return path;
}

Box::Box(QWidget* parent) : QWidget(parent) {}

void Box::set_background(std::optional<QColor> color)
{
    if (color == background_) return;
    background_ = color;
    update();
}

void Box::set_hover_background(std::optional<QColor> color)
{
    if (color == hover_background_) return;
    hover_background_ = color;
    update();
}

void Box::set_radius(qreal radius)
{
    set_radii(radius, radius, radius, radius);
}

void Box::set_radii(qreal top_left, qreal top_right, qreal bottom_right, qreal bottom_left)
{
    radii_[0] = top_left;
    radii_[1] = top_right;
    radii_[2] = bottom_right;
    radii_[3] = bottom_left;
    update();
}

void Box::set_border(std::optional<QColor> color, qreal width)
{
    border_ = color;
    border_width_ = width;
    update();
}

void Box::set_hover_opacity(std::optional<qreal> opacity)
{
    hover_opacity_ = opacity;
    update_opacity();
}

void Box::set_pressed_opacity(std::optional<qreal> opacity)
{
    pressed_opacity_ = opacity;
    update_opacity();
}

void Box::set_clickable(bool clickable)
{
    clickable_ = clickable;
    if (clickable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void Box::paintEvent(QPaintEvent*)
{
    const std::optional<QColor>& fill = hovered_ && hover_background_ ? hover_background_ : background_;
    if (!fill && !border_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = border_ ? border_width_ / 2 : 0;
    const QPainterPath path =
        rounded_rect_path(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radii_);
    if (fill) painter.fillPath(path, *fill);
    if (border_) painter.strokePath(path, QPen(*border_, border_width_));
}

void Box::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update_opacity();
    if (hover_background_) update();
}

void Box::leaveEvent(QEvent*)
{
    hovered_ = false;
    update_opacity();
    if (hover_background_) update();
}

void Box::mousePressEvent(QMouseEvent* event)
{
    if (!clickable_ || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    update_opacity();
    event->accept();
}

void Box::mouseReleaseEvent(QMouseEvent* event)
{
    if (!clickable_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const bool was_pressed = pressed_;
    pressed_ = false;
    update_opacity();
    event->accept();
    if (was_pressed && rect().contains(event->position().toPoint())) emit clicked();
}

void Box::update_opacity()
{
    std::optional<qreal> opacity;
    if (pressed_ && pressed_opacity_)
        opacity = pressed_opacity_;
    else if ((hovered_ || pressed_) && hover_opacity_)
        opacity = hover_opacity_;
    // The effect is made once and then only switched on and off. This runs in the enter and leave
    // events, which Qt also sends while it hides the box, walking the box's children: deleting the
    // effect (a child) there made Qt read the freed object next.
    if (!opacity) {
        if (opacity_effect_) opacity_effect_->setEnabled(false);
        return;
    }
    if (!opacity_effect_) {
        opacity_effect_ = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(opacity_effect_);
    }
    opacity_effect_->setOpacity(*opacity);
    opacity_effect_->setEnabled(true);
}

} // namespace tesmora::ui::kit
