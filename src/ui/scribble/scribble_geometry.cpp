/*
 * Converts between the drawing area and picture pixels. fit_scale is the base: picture_box centres
 * the scaled picture with it, and to_canvas undoes both the margin and the scale.
 */
#include "ui/scribble/scribble_geometry.h"

#include <algorithm>
#include <cmath>

namespace tesmora::ui::scribble {

namespace {

float at_least_one(qreal length)
{
    // std::max would hand a NaN first argument back, so NaN is tested before it.
    const auto value = static_cast<float>(length);
    return std::isnan(value) ? 1.0f : std::max(value, 1.0f);
}

} // namespace

float fit_scale(QSizeF area, QSizeF canvas)
{
    const float w = at_least_one(area.width()), h = at_least_one(area.height());
    const auto cw = static_cast<float>(canvas.width()), ch = static_cast<float>(canvas.height());
    const float across = w / cw, down = h / ch;
    float s = std::isnan(down) ? across : std::min(across, down);
    // A canvas with both sides zero divides to infinity and ends here.
    if (std::isnan(s) || s > MAX_SCALE) s = MAX_SCALE;
    return s;
}

QRectF picture_box(QSizeF area, QSizeF canvas)
{
    const float s = fit_scale(area, canvas);
    const float w = at_least_one(area.width()), h = at_least_one(area.height());
    const qreal box_w = canvas.width() * s, box_h = canvas.height() * s;
    return {(w - box_w) / 2, (h - box_h) / 2, box_w, box_h};
}

QPointF to_canvas(QPointF in_area, QSizeF area, QSizeF canvas)
{
    const float s = fit_scale(area, canvas);
    const QRectF box = picture_box(area, canvas);
    // Area 800 x 600, canvas 1600 x 900: scale 0.5, box top 75, so (400, 300) becomes (800, 450).
    const qreal x = (in_area.x() - box.left()) / s, y = (in_area.y() - box.top()) / s;
    return {std::clamp(x, 0.0, canvas.width()), std::clamp(y, 0.0, canvas.height())};
}

float stroke_width(float shown, bool highlighter, float scale)
{
    const float on_screen = highlighter ? shown * 3 : shown;
    return on_screen / std::max(scale, 0.01f);
}

} // namespace tesmora::ui::scribble
