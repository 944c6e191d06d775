// The heap the window frees as it draws: a reload rebuilds the rows of its screens, a search goes
// over the whole list, a screen lays out its rows. The allocator keeps what is freed for reuse
// (platform/heap_tuning.h), which keeps it resident for good after a burst of such work; once the
// window has drawn nothing new for a while, it is handed back.

#include "platform/heap_tuning.h"
#include "ui/app/tesmora.h"

#include <QLineEdit>
#include <QThreadPool>
#include <QTimer>

namespace tesmora::ui::app {

namespace {

// How long the window draws nothing new before its freed heap goes back.
constexpr int quiet_ms = 2000;

} // namespace

uint64_t Tesmora::heap_hand_backs() const
{
    return heap_hand_backs_->load();
}

void Tesmora::hand_back_heap_when_quiet()
{
    Drawn now{static_cast<int>(shown.view), shown.due_tab, lists_.data_version(),
              inputs.search_input ? inputs.search_input->text() : QString()};
    if (now == drawn_) return;
    drawn_ = std::move(now);
    if (!quiet_timer_) {
        quiet_timer_ = new QTimer(this);
        quiet_timer_->setSingleShot(true);
        quiet_timer_->setInterval(quiet_ms);
        connect(quiet_timer_, &QTimer::timeout, this, [count = heap_hand_backs_] {
            // Away from the window's thread: going over the heap takes a few milliseconds.
            QThreadPool::globalInstance()->start([count] {
                platform::give_freed_heap_back();
                count->fetch_add(1);
            });
        });
    }
    quiet_timer_->start();
}

} // namespace tesmora::ui::app
