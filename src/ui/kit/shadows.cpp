/*
 * Draws a box shadow by filling a rounded rectangle into an alpha mask, blurring the mask and
 * tinting it with the shadow's colour. paint_box_shadow works out the grown shape and looks for a
 * finished image of it in a cache shared by all calls; only when there is none does shadow_image
 * make one through blurred_alpha. Images are cached by size and look, not by place, so a box that
 * moves keeps using the same one.
 */
#include "ui/kit/shadows.h"

#include <QHash>
#include <QImage>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace tesmora::ui::kit {

namespace {

// Widths of three box blurs whose succession approximates a Gaussian of deviation sigma.
std::vector<int> box_widths(double sigma)
{
    const int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = static_cast<int>(std::floor(ideal));
    // Widths are odd so that a window is centred on its pixel. For sigma 4, ideal is 8.06, so
    // lower is 7 and upper 9; m_ideal is -48 / -32 = 1.5, rounded to 2, which gives 7, 7 and 9.
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double m_ideal =
        (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4 * lower - 4);
    const int m = static_cast<int>(std::round(m_ideal));
    std::vector<int> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.push_back(i < m ? lower : upper);
    return out;
}

// One box blur of radius r along rows (horizontal) or columns, on an 8-bit mask.
void box_blur(std::vector<int>& src, std::vector<int>& dst, int w, int h, int r, bool horizontal)
{
    const int lines = horizontal ? h : w, len = horizontal ? w : h;
    const int step = horizontal ? 1 : w;
    for (int line = 0; line < lines; ++line) {
        const int base = horizontal ? line * w : line;
        // The sum slides along the line, one pixel in and one out, so the cost does not grow with
        // r.
        int sum = 0;
        // Outside the mask is transparent, so the window starts with r zeros on the left.
        for (int i = 0; i <= r && i < len; ++i)
            sum += src[base + i * step];
        for (int i = 0; i < len; ++i) {
            // The divisor is the full width even near the edges, which makes the missing pixels
            // count as transparent. src and dst must be different buffers: the pixel leaving the
            // window is read again after its place in dst was written.
            dst[base + i * step] = sum / (2 * r + 1);
            const int in = i + r + 1, out = i - r;
            if (in < len) sum += src[base + in * step];
            if (out >= 0) sum -= src[base + out * step];
        }
    }
}

QImage shadow_image(QSize shape, qreal radius, qreal blur, const QColor& color, int margin)
{
    const int w = shape.width() + 2 * margin, h = shape.height() + 2 * margin;
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(margin, margin, shape.width(), shape.height()), radius, radius);
        p.fillPath(path, QColor(0, 0, 0, 255));
    }
    // Half the blur radius is the Gaussian's deviation.
    const std::vector<int> a = blurred_alpha(mask, blur / 2);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const QColor rgb = color.toRgb();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double alpha = rgb.alphaF() * a[(static_cast<std::size_t>(y) * w) + x] / 255.0;
            // The target format stores colours already multiplied by their alpha.
            line[x] = qPremultiply(qRgba(rgb.red(), rgb.green(), rgb.blue(), qRound(alpha * 255)));
        }
    }
    return out;
}

// Everything that shapes the image is in the key except the margin, which follows from the blur
// alone.
struct ShadowKey
{
    int w, h;
    qreal radius, blur;
    QRgb color;
    bool operator==(const ShadowKey&) const = default;
};

size_t qHash(const ShadowKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.w, k.h, k.radius, k.blur, k.color);
}

} // namespace

std::vector<int> blurred_alpha(const QImage& image, qreal sigma)
{
    const int w = image.width(), h = image.height();
    const QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
    std::vector<int> a(static_cast<std::size_t>(w) * h), b(a.size());
    for (int y = 0; y < h; ++y) {
        // Read line by line, as QImage may pad its rows, while the result is packed without gaps.
        const uchar* line = alpha.constScanLine(y);
        for (int x = 0; x < w; ++x)
            a[(static_cast<std::size_t>(y) * w) + x] = line[x];
    }
    if (sigma > 0) {
        // Each round goes from a to b along the rows and back to a along the columns, so the
        // result ends in a. A sigma of 0 or less leaves the alpha as it was.
        for (int width : box_widths(sigma)) {
            const int r = (width - 1) / 2;
            box_blur(a, b, w, h, r, true);
            box_blur(b, a, w, h, r, false);
        }
    }
    return a;
}

void paint_box_shadow(QPainter& painter, const QRectF& box, qreal radius, const BoxShadow& shadow)
{
    const QRectF shape =
        box.translated(shadow.offset).adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread);
    if (shape.width() <= 0 || shape.height() <= 0 || shadow.color.alpha() == 0) return;
    const QSize size(qRound(shape.width()), qRound(shape.height()));
    // Room for the blur to fade out: blur 8 gives 12 + 1 = 13 pixels, while its three windows
    // reach 3 + 3 + 4 = 10.
    const int margin = static_cast<int>(std::ceil(shadow.blur * 1.5)) + 1;
    // A negative spread can exceed the radius: 4 with a spread of -6 gives square corners.
    const qreal shape_radius = std::max<qreal>(0, radius + shadow.spread);
    // The drawer repaints the same ghost rows on every frame; blurring them once is enough.
    static auto* cache = new QHash<ShadowKey, QImage>();
    const ShadowKey key{size.width(), size.height(), shape_radius, shadow.blur, shadow.color.toRgb().rgba()};
    // The cache has no lock, so shadows have to be painted from one thread.
    auto found = cache->constFind(key);
    if (found == cache->constEnd()) {
        // Emptied as a whole once past 256 images, and before the insertion, so that found stays
        // valid for the drawing below.
        if (cache->size() > 256) cache->clear();
        found = cache->insert(key, shadow_image(size, shape_radius, shadow.blur, shadow.color, margin));
    }
    painter.drawImage(QPointF(shape.left() - margin, shape.top() - margin), *found);
}

} // namespace tesmora::ui::kit
