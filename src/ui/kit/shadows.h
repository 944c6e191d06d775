#pragma once
// Box shadows drawn with the painter: the shape offset, grown by the spread, then blurred.

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>

#include <vector>

class QImage;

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

// The image's alpha channel (0-255, row after row) blurred by a Gaussian of deviation sigma (three
// box blurs in each direction); outside the image counts as transparent.
std::vector<int> blurred_alpha(const QImage& image, qreal sigma);

} // namespace tesmora::ui::kit
