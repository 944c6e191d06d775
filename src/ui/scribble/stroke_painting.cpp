/*
 * Paints strokes held in picture pixels onto a painter placed at the picture's corner.
 * paint_strokes goes through the list in order, so later strokes cover earlier ones, and
 * paint_stroke checks, builds and draws each one.
 */
#include "ui/scribble/stroke_painting.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tesmora::ui::scribble {

QColor stroke_color(uint32_t rgba, bool highlighter)
{
    // For 0xFFD60AFF this gives 255, 214, 10 with alpha 1.0, or 0.4 for the highlighter.
    QColor color(int((rgba >> 24) & 0xFF), int((rgba >> 16) & 0xFF), int((rgba >> 8) & 0xFF));
    const double alpha = double(rgba & 0xFF) / 255.0;
    color.setAlphaF(static_cast<float>(highlighter ? alpha * 0.4 : alpha));
    return color;
}

void paint_stroke(QPainter& painter, const records::Stroke& stroke, float scale, QPointF origin)
{
    // Written as !(scale > 0) so that a NaN scale is refused along with zero and negative ones.
    if (stroke.points.empty() || !std::isfinite(stroke.width) || !(scale > 0)) return;
    for (const auto& [x, y] : stroke.points) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
    }
    // The path is built in picture pixels and drawn through the scale, as the flattening draws it
    // at scale 1; a lone point becomes a short segment that the caps round into a dot.
    QPainterPath path;
    const auto& first = stroke.points.front();
    path.moveTo(first.first, first.second);
    if (stroke.points.size() == 1) path.lineTo(first.first + 0.5, first.second + 0.5);
    for (std::size_t i = 1; i < stroke.points.size(); ++i)
        path.lineTo(stroke.points[i].first, stroke.points[i].second);

    QPen pen(stroke_color(stroke.color, stroke.highlighter));
    // The painter's scale also shrinks the pen: at scale 0.25 a width of 2 is raised to 4, which
    // is one pixel on screen.
    pen.setWidthF(std::max(double(stroke.width), 1.0 / scale));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setMiterLimit(4);
    pen.setCapStyle(stroke.highlighter ? Qt::SquareCap : Qt::RoundCap);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    painter.scale(scale, scale);
    painter.strokePath(path, pen);
    painter.restore();
}

void paint_strokes(QPainter& painter, const std::vector<records::Stroke>& strokes, float scale,
                   QPointF origin)
{
    for (const auto& stroke : strokes)
        paint_stroke(painter, stroke, scale, origin);
}

} // namespace tesmora::ui::scribble
