#pragma once
// Text elements: a label of one size, weight and colour, and a one-line label that cuts its text
// with "…" when the room is too small.

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

namespace tesmora::ui::kit {

// A label with its font pixel size, weight (400 normal, 600, 700) and text colour.
QLabel* text_label(const QString& text, int px, const QColor& color, int weight = 400,
                   QWidget* parent = nullptr);
void set_text_color(QWidget* label, const QColor& color);
void set_font_px(QWidget* widget, int px, int weight = 400);

// One line, never wrapping, as wide as its parent allows (minimum width 0), cut with "…".
class ElidedLabel : public QWidget
{
public:
    ElidedLabel(const QString& text, int px, const QColor& color, int weight = 400,
                QWidget* parent = nullptr);

    void set_text(const QString& text);
    const QString& text() const { return text_; }
    void set_color(const QColor& color);
    // The last `chars` characters are never cut: what comes before them is cut with "…" instead
    // (a time after a date). The label is then never narrower than those characters and "…".
    void set_kept_end(qsizetype chars);
    // The text as drawn at the current width.
    QString shown_text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Forgets the measures below: the text or the font changed.
    void measure_again();
    int text_width() const;

    QString text_;
    QColor color_;
    qsizetype kept_end_ = 0;
    // Measuring the text and cutting it to the room shape it anew each time: a label repainted or
    // moved (a list scrolled, a row come in above it) draws what it measured at the same width.
    mutable std::optional<int> text_width_;
    mutable std::optional<std::pair<int, QString>> shown_; // the width, the text as drawn there
};

} // namespace tesmora::ui::kit
