/*
 * Draws strokes onto a PNG and returns the result as a new PNG: the image is decoded, converted to
 * 8-bit RGBA, painted in list order so that later strokes lie over earlier ones, then encoded. A
 * stroke that cannot be drawn is skipped silently, while a failed decoding, conversion or encoding
 * returns an error.
 */
#include "image/flatten.h"

#include "image/picture.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace tesmora::image {

namespace {

// Keeps NaN and infinite values away from the painter and guarantees the first point, which
// stroke_path reads without a check. A width of 0 passes: Qt draws it as a line one pixel wide.
bool drawable(const records::Stroke& stroke)
{
    if (stroke.points.empty() || !std::isfinite(stroke.width) || stroke.width < 0) return false;
    return std::all_of(stroke.points.begin(), stroke.points.end(),
                       [](const auto& p) { return std::isfinite(p.first) && std::isfinite(p.second); });
}

QPainterPath stroke_path(const records::Stroke& stroke)
{
    QPainterPath path;
    auto [x0, y0] = stroke.points.front();
    path.moveTo(x0, y0);
    // A lone point becomes a tiny horizontal segment, which the cap turns into a dot or square.
    if (stroke.points.size() == 1) path.lineTo(x0 + 0.01f, y0);
    for (std::size_t i = 1; i < stroke.points.size(); ++i) {
        path.lineTo(stroke.points[i].first, stroke.points[i].second);
    }
    return path;
}

QPen stroke_pen(const records::Stroke& stroke)
{
    // The colour is packed as 0xRRGGBBAA: 0xFF000080 gives red 255 and alpha 128, which a
    // highlighter lowers to 51 (128 * 0.4 = 51.2, fraction cut).
    int red = static_cast<int>((stroke.color >> 24) & 0xff);
    int green = static_cast<int>((stroke.color >> 16) & 0xff);
    int blue = static_cast<int>((stroke.color >> 8) & 0xff);
    int alpha = static_cast<int>(stroke.color & 0xff);
    if (stroke.highlighter) {
        float faded = std::clamp(static_cast<float>(alpha) * 0.4f, 0.0f, 255.0f);
        alpha = static_cast<int>(faded);
    }
    QPen pen(QColor(red, green, blue, alpha));
    pen.setWidthF(stroke.width);
    pen.setStyle(Qt::SolidLine);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setMiterLimit(4);
    pen.setCapStyle(stroke.highlighter ? Qt::SquareCap : Qt::RoundCap);
    return pen;
}

} // namespace

Result<std::string> flatten_strokes(std::string_view png, const std::vector<records::Stroke>& strokes)
{
    auto decoded = decode_png(png);
    if (!decoded) return fail(decoded.error().context("decoding PNG"));

    // Painting straight onto straight (not premultiplied) RGBA keeps every untouched pixel exact.
    QImage raster = decoded->convertToFormat(QImage::Format_RGBA8888);
    if (raster.isNull()) return fail(Error("out of memory").context("decoding PNG"));
    {
        // The inner block destroys the painter, which ends its work on `raster`, before the image
        // is encoded.
        QPainter painter(&raster);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (const auto& stroke : strokes) {
            if (!drawable(stroke)) continue;
            // One path per stroke: a highlighter crossing itself does not darken its own overlaps.
            painter.strokePath(stroke_path(stroke), stroke_pen(stroke));
        }
    }

    auto encoded = encode_png(raster);
    if (!encoded) return fail(encoded.error().context("encoding PNG"));
    return encoded;
}

} // namespace tesmora::image
