#pragma once
// A window opened over a large store reads most of it away from the UI thread after its first frame;
// the benchmarks of what the window does afterwards wait for that reading first.

#include "ui/app/tesmora.h"

#include <QApplication>
#include <QThread>

namespace tesmora::bench {

inline void wait_for_whole_lists(ui::app::Tesmora& view)
{
    while (view.lists().loading()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    QApplication::processEvents();
}

} // namespace tesmora::bench
