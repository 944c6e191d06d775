#include "ui/kit/box.h"

#include "ui/kit/accessible.h"
#include "ui/kit/focus_order.h"
#include "ui/kit/labels.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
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

Box::Box(QWidget* parent) : QWidget(parent)
{
    adopt_accessible(*this);
}

void Box::set_names(std::string_view fr, std::string_view en)
{
    if (fr == name_fr_ && en == name_en_) return;
    name_fr_ = fr;
    name_en_ = en;
    setToolTip(name());
}

QString Box::name() const
{
    return theme::qtr(name_fr_, name_en_);
}

bool Box::event(QEvent* event)
{
    // The tooltip about to show is in the language of the moment.
    if (event->type() == QEvent::ToolTip && !name_fr_.empty() && toolTip() != name()) setToolTip(name());
    return QWidget::event(event);
}

QString Box::spoken_label() const
{
    if (!accessibleName().isEmpty()) return accessibleName();
    if (!name_fr_.empty()) return name();
    QStringList parts;
    for (const QWidget* child : findChildren<const QWidget*>()) {
        // A part the box hides (a count of zero) is not said either.
        if (!child->isVisibleTo(this)) continue;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(child))
            text = label->text();
        else if (const auto* elided = dynamic_cast<const ElidedLabel*>(child))
            text = elided->text();
        if (!text.trimmed().isEmpty()) parts << text.trimmed();
    }
    // An icon alone has no text: its tooltip names it, and only without one its element id.
    if (parts.isEmpty()) return toolTip().isEmpty() ? objectName() : toolTip();
    return parts.join(' ');
}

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
    // Tab reaches it; a mouse click leaves the focus where it was (in the editor, say), so that
    // clicking a button does not change what typing goes into.
    setFocusPolicy(clickable ? Qt::TabFocus : Qt::NoFocus);
}

void Box::paintEvent(QPaintEvent*)
{
    const std::optional<QColor>& fill = hovered_ && hover_background_ ? hover_background_ : background_;
    const bool ring = keyboard_focus_ && hasFocus();
    if (!fill && !border_ && !ring) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = border_ ? border_width_ / 2 : 0;
    const QPainterPath path =
        rounded_rect_path(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radii_);
    if (fill) painter.fillPath(path, *fill);
    if (border_) painter.strokePath(path, QPen(*border_, border_width_));
    if (ring) {
        const QColor& color = fill ? theme::PALETTE.focus_ring_over(*fill) : theme::PALETTE.focus_ring();
        painter.strokePath(rounded_rect_path(QRectF(rect()).adjusted(1, 1, -1, -1), radii_), QPen(color, 2));
    }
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
    give_back_focus_taken_by_click(*this);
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
    if (was_pressed && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

void Box::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The arrows walk the buttons beside this one: the rows of a list, the chips of a strip.
    if (clickable_ && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const bool back = key == Qt::Key_Up || key == Qt::Key_Left;
        const bool on = key == Qt::Key_Down || key == Qt::Key_Right;
        // At the end of the row the key goes on to the parents (a screen may have a use for it).
        if ((back || on) && move_focus_to_neighbour_button(*this, on)) {
            event->accept();
            return;
        }
    }
    if (!clickable_ || (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter))
        return QWidget::keyPressEvent(event);
    event->accept();
    if (!event->isAutoRepeat()) Q_EMIT clicked();
}

void Box::focusInEvent(QFocusEvent* event)
{
    // Back from another window or a popup, the ring is as it was when the focus left.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        keyboard_focus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                          reason == Qt::ShortcutFocusReason;
    }
    update();
    QWidget::focusInEvent(event);
}

void Box::focusOutEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) keyboard_focus_ = false;
    update();
    QWidget::focusOutEvent(event);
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
