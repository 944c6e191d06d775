/*
 * Keeps the done share given to `set_counts()` and paints it as a rounded fill over a full-width
 * track. The width is read while painting, so a resize needs no new counts.
 */
#include "ui/tasks/progress_bar.h"

#include "ui/theme/palette.h"

#include <QPainter>

#include <algorithm>

namespace tesmora::ui::tasks {

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("progression"));
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressBar::set_counts(uint64_t done, uint64_t total)
{
    const float next = total == 0 ? 0.0f : static_cast<float>(done) / static_cast<float>(total);
    if (next == fraction_) return;
    fraction_ = next;
    update();
}

qreal ProgressBar::fill_width() const
{
    // A share above 1 is stored as it is and cut only here: 3 of 2 on a 200 px bar fills 200 px, 1
    // of 4 fills 50 px.
    return std::clamp(static_cast<qreal>(fraction_), 0.0, 1.0) * width();
}

void ProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    painter.setBrush(theme::PALETTE.card_surface());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    const qreal fill = fill_width();
    if (fill <= 0) return;
    painter.setBrush(theme::PALETTE.green());
    painter.drawRoundedRect(QRectF(0, 0, fill, height()), radius, radius);
}

} // namespace tesmora::ui::tasks
