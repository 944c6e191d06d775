/*
 * Draws a white icon at a variable opacity, and builds small clickable pills out of a Box, an icon
 * and a label. The icon widget keeps only its opacity and size: a change of opacity schedules a
 * repaint, and the painter fades the pixmap.
 */
#include "ui/kit/ai_marks.h"

#include "ui/kit/box.h"
#include "ui/kit/labels.h"
#include "ui/theme/icons.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tesmora::ui::kit {

using theme::PALETTE;

namespace {

constexpr int SPARKLE_SIZE = 22;

} // namespace

SparkleIcon::SparkleIcon(qreal opacity, QWidget* parent) : SparkleIcon(opacity, SPARKLE_SIZE, parent) {}

SparkleIcon::SparkleIcon(qreal opacity, int size, QWidget* parent)
    : QWidget(parent), opacity_(opacity), size_(size)
{
    setFixedSize(size, size);
    // Presses and hovers pass through to the widget underneath, so an icon laid over a button does
    // not take its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SparkleIcon::set_opacity(qreal opacity)
{
    // An animation may send the same value twice; an exact match costs no repaint.
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

void SparkleIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(opacity_);
    // The pixmap is asked for at the screen's current pixel ratio on each paint, so it follows the
    // window to another screen.
    painter.drawPixmap(0, 0, theme::icon_pixmap("tesmora-etincelles", size_, Qt::white, devicePixelRatioF()));
}

SparkleIcon* sparkle_icon(float opacity, QWidget* parent)
{
    return new SparkleIcon(opacity, parent);
}

kit::Box* point_mark_button(std::string_view id, std::string_view icon_name, const QString& label,
                            QWidget* parent)
{
    auto* button = new kit::Box(parent);
    button->setObjectName(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
    // rounded_rect_path() caps a radius at half the shorter side, so 999 gives round ends at any
    // height: a pill 24 px high gets 12.
    button->set_radius(999);
    button->set_hover_background(PALETTE.hover());
    button->set_clickable(true);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setSpacing(4);
    layout->addWidget(theme::icon(icon_name, 15, PALETTE.muted_text(), button));
    layout->addWidget(kit::text_label(label, 12, PALETTE.muted_text(), 400, button));
    return button;
}

} // namespace tesmora::ui::kit
