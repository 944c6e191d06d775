#pragma once
// The status bar under the content: the word counter with its gain, the task counter, the toast and
// the sync status line. It takes the width the window gives it: a long toast or sync line is cut
// with "…" (the whole text in its tooltip), and never makes the window wider.

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class QLabel;

namespace tesmora::ui::kit {
class Box;
class ElidedLabel;
} // namespace tesmora::ui::kit

namespace tesmora::ui::app {
struct StatusCounters;
struct TransientMessage;
} // namespace tesmora::ui::app

namespace tesmora::ui::shell {

// The figure the word counter shows for an eased value: rounded half away from zero, negative values
// and NaN as 0, values beyond the 64-bit range as its largest value.
uint64_t shown_count(double eased);

// The alpha of the word gain `elapsed` after it happened, or none once 1.8 s have passed.
std::optional<double> word_gain_alpha(std::chrono::steady_clock::duration elapsed);

class StatusBar : public QWidget
{
public:
    StatusBar(const app::StatusCounters& counters, const app::TransientMessage& message,
              QWidget* parent = nullptr);
    // `sync_status` is the sync line's text (empty: the line is hidden).
    void refresh(const std::string& sync_status);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const app::StatusCounters& counters_;
    const app::TransientMessage& message_;
    QLabel* words_figure_;
    QLabel* words_label_;
    QLabel* word_gain_;
    QLabel* tasks_figure_;
    QLabel* tasks_label_;
    kit::Box* toast_;
    kit::ElidedLabel* toast_text_;
    QWidget* sync_line_;
    kit::ElidedLabel* sync_text_;
};

} // namespace tesmora::ui::shell
