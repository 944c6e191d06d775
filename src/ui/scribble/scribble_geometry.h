#pragma once
// Where the picture of the drawing view stands in its drawing area, and how pointer positions and
// on-screen widths become picture pixels. Strokes are kept in the picture's own pixels, so that
// they land where they were drawn whatever the size of the window.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace tesmora::ui::scribble {

// A picture is never shown larger than this many times its pixel size.
inline constexpr float MAX_SCALE = 1.5f;

// The scale that fits the picture (`canvas`, pixels) inside the drawing area (`area`): the smaller
// of the two ratios, at most MAX_SCALE. An area of zero or undefined size counts as 1 x 1.
float fit_scale(QSizeF area, QSizeF canvas);

// The picture's box inside the area (area coordinates), centred, canvas x scale in size.
QRectF picture_box(QSizeF area, QSizeF canvas);

// A point of the area (area coordinates) in picture pixels, clamped to the picture: a press in the
// margin around it lands on its edge.
QPointF to_canvas(QPointF in_area, QSizeF area, QSizeF canvas);

// The width in picture pixels of a stroke started with the on-screen width `shown` at `scale`;
// the highlighter draws three times as wide as the pen.
float stroke_width(float shown, bool highlighter, float scale);

} // namespace tesmora::ui::scribble
