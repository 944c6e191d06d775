#pragma once
// The tasks view's progress bar: a rounded track, filled to the share of done task lines.

#include <QWidget>

#include <cstdint>

namespace tesmora::ui::tasks {

class ProgressBar : public QWidget
{
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    // done / total in single precision; 0 when there is no task line at all.
    void set_counts(uint64_t done, uint64_t total);
    float fraction() const { return fraction_; }
    // The fill's width at the bar's current width.
    qreal fill_width() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float fraction_ = 0.0f;
};

} // namespace tesmora::ui::tasks
