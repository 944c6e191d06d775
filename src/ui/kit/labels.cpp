#include "ui/kit/labels.h"

#include "ui/kit/accessible.h"

#include <QAccessible>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace tesmora::ui::kit {

namespace {

QFont::Weight font_weight(int weight)
{
    if (weight >= 700) return QFont::Bold;
    if (weight >= 600) return QFont::DemiBold;
    if (weight >= 500) return QFont::Medium;
    return QFont::Normal;
}

} // namespace

void set_font_px(QWidget* widget, int px, int weight)
{
    QFont font = widget->font();
    font.setPixelSize(px);
    font.setWeight(font_weight(weight));
    widget->setFont(font);
}

void set_text_color(QWidget* label, const QColor& color)
{
    QPalette palette = label->palette();
    if (palette.color(QPalette::WindowText) == color) return;
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

QLabel* text_label(const QString& text, int px, const QColor& color, int weight, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    set_font_px(label, px, weight);
    set_text_color(label, color);
    label->setTextFormat(Qt::PlainText);
    return label;
}

ElidedLabel::ElidedLabel(const QString& text, int px, const QColor& color, int weight, QWidget* parent)
    : QWidget(parent), text_(text), color_(color)
{
    set_font_px(this, px, weight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumWidth(0);
    // Read as a text: its whole text, not the cut one.
    adopt_accessible(*this);
}

void ElidedLabel::set_text(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
}

void ElidedLabel::set_color(const QColor& color)
{
    if (color == color_) return;
    color_ = color;
    update();
}

void ElidedLabel::set_kept_end(qsizetype chars)
{
    if (chars == kept_end_) return;
    kept_end_ = chars;
    updateGeometry();
    update();
}

QString ElidedLabel::shown_text() const
{
    const QFontMetrics metrics = fontMetrics();
    // At its own width the text is whole (elidedText measures it a little wider than that).
    if (metrics.horizontalAdvance(text_) <= width()) return text_;
    const qsizetype kept = std::min(kept_end_, text_.size());
    if (kept == 0) return metrics.elidedText(text_, Qt::ElideRight, width());
    const QString end = text_.right(kept);
    const QString head = text_.left(text_.size() - kept);
    const int room = std::max(width() - metrics.horizontalAdvance(end), 0);
    QString shown = metrics.elidedText(head, Qt::ElideRight, room);
    // Too narrow for even "…": the ellipsis still says that something is missing.
    if (shown.isEmpty() && !head.isEmpty()) shown = QStringLiteral("…");
    return shown + end;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(text_), metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const qsizetype kept = std::min(kept_end_, text_.size());
    if (kept == 0) return {0, metrics.height()};
    const int whole = metrics.horizontalAdvance(text_);
    const int least = metrics.horizontalAdvance(QStringLiteral("…") + text_.right(kept));
    return {std::min(whole, least), metrics.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(color_);
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown_text());
}

} // namespace tesmora::ui::kit
