#include "ui/kit/labels.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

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
}

void ElidedLabel::set_text(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void ElidedLabel::set_color(const QColor& color)
{
    if (color == color_) return;
    color_ = color;
    update();
}

QString ElidedLabel::shown_text() const
{
    return fontMetrics().elidedText(text_, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(text_), metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(color_);
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown_text());
}

} // namespace tesmora::ui::kit
