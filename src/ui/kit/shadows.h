#pragma once
// Box shadows drawn with the painter: the shape offset, grown by the spread, then blurred.

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>

namespace tesmora::ui::kit {

struct BoxShadow
{
    QColor color;
    QPointF offset;
    qreal blur = 0;   // blur radius, px (a Gaussian of half that deviation)
    qreal spread = 0; // px added to every side before blurring (negative shrinks)
};

// Paints the shadow of a box with corner radius `radius` placed at `box`.
void paint_box_shadow(QPainter& painter, const QRectF& box, qreal radius, const BoxShadow& shadow);

} // namespace tesmora::ui::kit
