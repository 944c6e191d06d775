/*
 * Draws the application icon and keeps each picture in a cache keyed by variant and size.
 * app_icon_picture looks up the key under a lock and calls draw_icon only when the entry is new.
 */
#include "ui/settings/app_icon_pictures.h"

#include "ui/theme/app_assets.h"
#include "ui/theme/palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <map>
#include <mutex>
#include <utility>

namespace tesmora::ui::settings {

namespace {

// A rounded square in the variant's ground with the sparkle mark in its ink.
QImage draw_icon(IconVariant variant, int size)
{
    const bool white = variant == IconVariant::White;
    const QColor ground = white ? QColor(0xFFFFFF) : theme::PALETTE.spare_surface();
    const QColor ink = white ? theme::PALETTE.accent() : QColor(0xFFFFFF);

    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    painter.fillPath(square, ground);
    if (!white) {
        // The outline is size / 64 wide but at least 1: 4 at size 256, 1 at size 16.
        painter.setPen(QPen(QColor(0x3A3A3C), std::max(1.0, size / 64.0)));
        painter.drawPath(square);
    }

    if (auto svg = theme::AppAssets::load(theme::AppAssets::SPARKLE_PATH)) {
        QByteArray coloured = *svg;
        // The colour goes into the SVG text before the renderer parses it. If the asset fails to
        // load, the icon is the plain square.
        coloured.replace("currentColor", ink.name().toLatin1());
        QSvgRenderer renderer(coloured);
        const qreal inset = size * 0.2;
        renderer.render(&painter, QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
    }
    return picture;
}

} // namespace

const QImage& app_icon_picture(IconVariant variant, int size)
{
    static std::mutex lock;
    static std::map<std::pair<IconVariant, int>, QImage> cache;
    const std::lock_guard guard(lock);
    // Map nodes stay in place when others are inserted and nothing is erased, so the returned
    // reference remains valid after the lock is released.
    auto [it, inserted] = cache.try_emplace({variant, size});
    if (inserted) it->second = draw_icon(variant, size);
    return it->second;
}

} // namespace tesmora::ui::settings
