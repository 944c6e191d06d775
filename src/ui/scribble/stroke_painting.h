#pragma once
// The strokes of the drawing view painted on screen, with the pen the flattening draws them with
// into the saved picture, so that what the user sees while drawing is what is stored.

#include "records/records.h"

#include <QColor>
#include <QPointF>

#include <cstdint>
#include <vector>

class QPainter;

namespace tesmora::ui::scribble {

// The colour of a stroke on screen: 0xRRGGBBAA, the highlighter at 40 % of the alpha.
QColor stroke_color(uint32_t rgba, bool highlighter);

// Paints the strokes in list order, each at least one screen pixel wide, the picture's pixels
// scaled by `scale` from `origin` (the picture's top-left corner on the painter). Strokes without
// a point, or whose path cannot be drawn, are skipped.
void paint_strokes(QPainter& painter, const std::vector<records::Stroke>& strokes, float scale,
                   QPointF origin);
void paint_stroke(QPainter& painter, const records::Stroke& stroke, float scale, QPointF origin);

} // namespace tesmora::ui::scribble
