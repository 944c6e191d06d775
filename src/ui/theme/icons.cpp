/*
 * Turns a named SVG asset into a pixmap of a given size, colour and pixel ratio, and keeps the
 * result for the next paint. icon_pixmap looks in a process-wide hash first and calls render_icon
 * only on a miss; IconView holds just the name, size and colour and asks again at each paint, so a
 * change of screen ratio simply leads to another entry. The hash has no lock, so calls must stay
 * on the GUI thread, and nothing is evicted from it.
 */
#include "ui/theme/icons.h"

#include "ui/theme/app_assets.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <string>

namespace tesmora::ui::theme {

namespace {

struct IconKey
{
    QString name;
    int size;
    QRgb rgba;
    qreal dpr;
    bool operator==(const IconKey&) const = default;
};

size_t qHash(const IconKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.size, key.rgba, key.dpr);
}

QPixmap render_icon(const QString& name, int size, const QColor& color, qreal dpr)
{
    // The image is made in device pixels: size 15 at ratio 1.5 gives 23. The minimum of 1 keeps
    // size 0 from producing a null image.
    const int side = qMax(1, qRound(size * dpr));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const std::string path = "icons/" + name.toStdString() + ".svg";
    if (auto bytes = AppAssets::load(path)) {
        QByteArray svg = *bytes;
        // HexRgb writes no alpha, which is why the painter's opacity supplies it below.
        svg.replace("currentColor", color.toRgb().name(QColor::HexRgb).toLatin1());
        QSvgRenderer renderer(svg);
        if (renderer.isValid()) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setOpacity(color.alphaF());
            renderer.render(&painter, QRectF(0, 0, side, side));
        }
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

} // namespace

QPixmap icon_pixmap(std::string_view name, int size, const QColor& color, qreal dpr)
{
    // Icons are drawn on every repaint of every row; rendering SVG each time would dominate.
    // Never destroyed: pixmaps must not outlive the application object, so the cache outlives both.
    static auto* cache = new QHash<IconKey, QPixmap>();
    // Converting to RGB first lets an HSL colour and its RGB equal share one entry.
    IconKey key{QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), size,
                color.toRgb().rgba(), dpr};
    auto found = cache->constFind(key);
    if (found != cache->constEnd()) return *found;
    QPixmap pixmap = render_icon(key.name, size, color, dpr);
    cache->insert(key, pixmap);
    return pixmap;
}

IconView::IconView(std::string_view name, int size, const QColor& color, QWidget* parent)
    : QWidget(parent), name_(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))),
      size_(size), color_(color)
{
    setFixedSize(size, size);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::set_name(std::string_view name)
{
    QString next = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (next == name_) return;
    name_ = std::move(next);
    update();
}

void IconView::set_color(const QColor& color)
{
    if (color == color_) return;
    color_ = color;
    update();
}

void IconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Must be a named variable: the string_view passed below points into it.
    const std::string name = name_.toStdString();
    painter.drawPixmap(0, 0, icon_pixmap(name, size_, color_, devicePixelRatioF()));
}

IconView* icon(std::string_view name, int size, const QColor& color, QWidget* parent)
{
    return new IconView(name, size, color, parent);
}

} // namespace tesmora::ui::theme
