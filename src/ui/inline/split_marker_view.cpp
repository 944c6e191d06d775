/*
 * Paints the scissors at the left and fills the remaining width with dashes, taking its size from
 * whoever places it.
 */
#include "ui/inline/split_marker_view.h"

#include "ui/theme/icons.h"
#include "ui/theme/palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tesmora::ui::inline_blocks {

namespace {

constexpr int ICON = 14;
constexpr int GAP = 6;
constexpr int DASH = 8;
constexpr int DASH_GAP = 5;
constexpr int RULE = 2;

} // namespace

SplitMarkerView::SplitMarkerView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SplitMarkerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor& colour = theme::PALETTE.orange();
    painter.drawPixmap(0, (height() - ICON) / 2,
                       theme::icon_pixmap("scissors", ICON, colour, devicePixelRatioF()));
    // At a width of 100 the rule runs from 20 to 100 and dashes start every 13 px; the last, at
    // 98, is cut by the clip. Below 20 the rule is empty and no dash is added.
    const QRectF rule(ICON + GAP, (height() - RULE) / 2.0, std::max(width() - ICON - GAP, 0), RULE);
    painter.setClipRect(rule);
    QPainterPath dashes;
    for (qreal x = rule.left(); x < rule.right(); x += DASH + DASH_GAP)
        dashes.addRoundedRect(QRectF(x, rule.top(), DASH, RULE), 1, 1);
    painter.fillPath(dashes, colour);
}

} // namespace tesmora::ui::inline_blocks
