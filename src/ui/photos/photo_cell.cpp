/*
 * Paints one photo as a clickable tile that has something to show even while its picture is being
 * read. The constructor settles the texts once; paintEvent then asks the picture loads for an
 * image at the tile's pixel size, draws the part of it that covers the tile and lays the caption
 * on top while the pointer is there. A picture that arrives later and a pointer that comes or goes
 * both just ask for a new paint, so the drawing stays in paintEvent.
 */
#include "ui/photos/photo_cell.h"

#include "ui/app/tesmora.h"
#include "ui/kit/accessible.h"
#include "ui/lists/orderings.h"
#include "ui/photos/picture_loads.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tesmora::ui::photos {

using theme::PALETTE;

namespace {

constexpr qreal RADIUS = 6;

QFont font_px(int px, int weight)
{
    QFont font(theme::theme().font_family);
    font.setPixelSize(px);
    font.setWeight(weight >= 600 ? QFont::DemiBold : QFont::Normal);
    return font;
}

} // namespace

float photo_cell_width(uint32_t width, uint32_t height)
{
    // A 1600 × 900 photo gives 190 × 1600 / 900, about 338; a 100 × 400 one gives 47.5 and is
    // raised to 110; a 3000 × 1000 one gives 570 and is cut to 420.
    const float w =
        std::max(110.0f, 190.0f * static_cast<float>(width) / static_cast<float>(std::max(height, 1u)));
    return w > 420.0f ? 420.0f : w;
}

PhotoCell::PhotoCell(app::Tesmora& view, records::ImageInfo image, const QString& title, QWidget* parent)
    : kit::Box(parent), view_(view), image_(std::move(image)), title_(title)
{
    set_background(PALETTE.card_surface());
    set_radius(RADIUS);
    set_clickable(true);
    std::string words;
    // Reads image_ and not the parameter, which the initializer list has moved from.
    for (const auto& tag : lists::photo_word_labels(image_.words)) {
        if (!words.empty()) words += ' ';
        words += tag;
    }
    words_ = QString::fromStdString(words);
    // Read by its note and its words, which the cell shows only under the pointer. The cells are made
    // again in the other language.
    QString spoken = theme::qtr("Photo de la note %1", "Photo of the note %1").arg(kit::quoted(title_));
    if (!words_.isEmpty()) spoken += theme::qtr(", mots : %1", ", words: %1").arg(words_);
    setAccessibleName(spoken);
}

// The caption comes and goes with the pointer.
void PhotoCell::enterEvent(QEnterEvent* event)
{
    // The base class goes first because caption_shown() takes its answer from it.
    kit::Box::enterEvent(event);
    update();
}

void PhotoCell::leaveEvent(QEvent* event)
{
    kit::Box::leaveEvent(event);
    update();
}

void PhotoCell::paintEvent(QPaintEvent* event)
{
    kit::Box::paintEvent(event);
    QPainter painter(this);
    // The clip has the radius of the background, so neither the picture nor the caption spills
    // into the rounded corners.
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), RADIUS, RADIUS);
    painter.setClipPath(clip);

    const qreal dpr = devicePixelRatioF();
    // Device pixels, rounded up: 253 × 190 at a ratio of 1.5 asks for 380 × 285.
    const QSize shown(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    // The picture as the image cache holds it; one decoded away from the UI thread repaints this
    // cell alone, and the placeholder that stands in meanwhile is the cell's background.
    std::shared_ptr<const QImage> picture;
    if (auto path = view_.store.image_path(image_.id)) {
        // The callback holds a QPointer because the screen may have replaced its cells before the
        // picture is ready.
        picture = view_.pictures.picture_loads.picture(
            view_.pictures.image_cache, this, image_.id, image_.modified,
            QString::fromStdString(path->string()), shown, [cell = QPointer<PhotoCell>(this)]() {
                if (cell) cell->update();
            });
    }
    if (picture && !picture->isNull() && !PictureLoads::is_placeholder(picture)) {
        // The larger ratio makes the picture cover both sides, and the excess is cut equally from
        // the two ends. A 100 × 400 picture in a 110 × 190 cell has ratios 1.1 and 0.475: 1.1
        // wins, and the source is 100 × 172.7, starting 113.6 down.
        const qreal scale = std::max(qreal(width()) / picture->width(), qreal(height()) / picture->height());
        const QSizeF source_size(width() / scale, height() / scale);
        const QRectF source((picture->width() - source_size.width()) / 2,
                            (picture->height() - source_size.height()) / 2, source_size.width(),
                            source_size.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), *picture, source);
    }

    if (!caption_shown()) return;
    // Built at the first caption, when the application that QFont needs exists, then shared by the
    // cells.
    static const QFont title_font = font_px(12, 600);
    static const QFont words_font = font_px(11, 400);
    const QFontMetrics title_metrics(title_font), words_metrics(words_font);
    const int inner = std::max(0, width() - 16);
    // The words line takes height only when there are words; 6 px stay free above and below.
    const int caption_h = 6 + title_metrics.height() + (words_.isEmpty() ? 0 : words_metrics.height()) + 6;
    const QRect caption(0, height() - caption_h, width(), caption_h);
    painter.fillRect(caption, QColor(0, 0, 0, 153));
    int y = caption.top() + 6;
    painter.setFont(title_font);
    painter.setPen(PALETTE.text());
    painter.drawText(QRect(8, y, inner, title_metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     title_metrics.elidedText(title_, Qt::ElideRight, inner));
    y += title_metrics.height();
    if (!words_.isEmpty()) {
        painter.setFont(words_font);
        painter.setPen(PALETTE.orange());
        painter.drawText(QRect(8, y, inner, words_metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         words_metrics.elidedText(words_, Qt::ElideRight, inner));
    }
}

} // namespace tesmora::ui::photos
