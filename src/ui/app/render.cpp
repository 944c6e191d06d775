// The render: one coalesced pass per event-loop turn that brings every shown part of the window up to
// date with the root view's state, with its trace lines.
#include "ui/app/tesmora.h"

#include "ui/app/weak_view.h"
#include "ui/shell/frame.h"
#include "ui/shell/narrow_layout.h"
#include "ui/shell/nav_rail.h"
#include "ui/shell/status_bar.h"
#include "ui/theme/palette.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tesmora::ui::app {

namespace {

// Counts the renders made while tracing is on; never reset.
std::atomic<uint64_t> RENDER_COUNT{0};

bool tracing()
{
    return std::getenv("TESMORA_DEBUG_RENDERS") != nullptr;
}

} // namespace

void Tesmora::notify()
{
    if (render_pending_) return;
    render_pending_ = true;
    QTimer::singleShot(0, this, [weak = WeakView(this)]() {
        update_view(weak, [](Tesmora& v) {
            if (v.render_pending_) v.render();
        });
    });
}

void Tesmora::render()
{
    render_pending_ = false;
    ++renders_;
    if (tracing()) {
        const uint64_t n = RENDER_COUNT.fetch_add(1);
        if (n % 50 == 0) {
            std::fputs(fmt::format("render #{} at {}\n", n, std::chrono::system_clock::now()).c_str(),
                       stderr);
        }
    }
    const auto start = std::chrono::steady_clock::now();

    const bool now_narrow = static_cast<double>(width()) < shell::NARROW_WIDTH;
    if (now_narrow != shown.narrow) {
        shown.narrow = now_narrow;
        shown.drawer_open = false;
    }
    apply_layout();
    show_content();
    status_bar_->refresh(render_sync_status());
    if (!shown.narrow || shown.drawer_open) rail_->refresh();
    if (shown.narrow) header_->refresh();
    if (drawer_->isVisible()) drawer_->update();
    hand_back_heap_when_quiet();

    if (tracing()) {
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        std::fputs(fmt::format("render {} in {:.3f}ms\n", view_name(shown.view), took.count()).c_str(),
                   stderr);
    }
}

void Tesmora::paintEvent(QPaintEvent*)
{
    // The root element's background; every part of the window lies on it.
    QPainter painter(this);
    painter.fillRect(rect(), theme::PALETTE.spare_surface());
}

void Tesmora::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout follows the width at once, so that no frame is painted in the other layout.
    if ((static_cast<double>(event->size().width()) < shell::NARROW_WIDTH) != shown.narrow)
        render();
    else
        notify();
}

void Tesmora::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    render();
}

} // namespace tesmora::ui::app
