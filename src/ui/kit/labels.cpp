/*
 * Builds plain-text labels of a given pixel size, weight and colour, and paints a single line of
 * text cut to its widget's width. For that line, shown_text() settles what fits from the width,
 * the font and the kept end, and paintEvent() draws the answer. The whole text's width and the
 * last cut are cached; a change of text or font must clear both through measure_again(), while a
 * new colour only needs a repaint.
 */
#include "ui/kit/labels.h"

#include "ui/kit/accessible.h"

#include <QAccessible>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace tesmora::ui::kit {

namespace {

QFont::Weight font_weight(int weight)
{
    // Weights between the steps round down: 650 gives DemiBold, 499 gives Normal.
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
    // Only WindowText is compared, since both roles are set together below; an equal colour leaves
    // the palette alone.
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
    // Without this QLabel guesses the format, and a text holding tags would be drawn as rich text.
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
    // The measures go first, so that the size hints asked for after updateGeometry() come from the
    // new text.
    measure_again();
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
    // Only the cut depends on the kept end; the whole text's width stays valid.
    shown_.reset();
    updateGeometry();
    update();
}

QString ElidedLabel::shown_text() const
{
    const int room = width();
    // The cut is stored with its width, so a resize needs no handler: another width fails this
    // test and the text is cut again.
    if (shown_ && shown_->first == room) return shown_->second;
    const QFontMetrics metrics = fontMetrics();
    QString shown;
    // At its own width the text is whole (elidedText measures it a little wider than that).
    if (text_width() <= room) {
        shown = text_;
    } else if (const qsizetype kept = std::min(kept_end_, text_.size()); kept == 0) {
        shown = metrics.elidedText(text_, Qt::ElideRight, room);
    } else {
        const QString end = text_.right(kept);
        const QString head = text_.left(text_.size() - kept);
        // The end takes its room first: with 100 px and an end of 30, the head is cut to 70. An
        // end wider than the room leaves the head 0, not a negative width.
        shown = metrics.elidedText(head, Qt::ElideRight, std::max(room - metrics.horizontalAdvance(end), 0));
        // Too narrow for even "…": the ellipsis still says that something is missing.
        if (shown.isEmpty() && !head.isEmpty()) shown = QStringLiteral("…");
        shown += end;
    }
    shown_.emplace(room, shown);
    return shown;
}

int ElidedLabel::text_width() const
{
    if (!text_width_) text_width_ = fontMetrics().horizontalAdvance(text_);
    return *text_width_;
}

QSize ElidedLabel::sizeHint() const
{
    return {text_width(), fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const qsizetype kept = std::min(kept_end_, text_.size());
    if (kept == 0) return {0, metrics.height()};
    const int whole = text_width();
    const int least = metrics.horizontalAdvance(QStringLiteral("…") + text_.right(kept));
    // A text shorter than its own cut form needs only its whole width: when all five characters of
    // "12:30" are kept, "…12:30" would ask for too much.
    return {std::min(whole, least), metrics.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(color_);
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown_text());
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Both caches were measured with the old font.
    if (event->type() == QEvent::FontChange) measure_again();
}

void ElidedLabel::measure_again()
{
    text_width_.reset();
    shown_.reset();
}

} // namespace tesmora::ui::kit
