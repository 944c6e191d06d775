// The graphical application: what runs when the first argument names no sub-command.
#include "main/commands.h"

#include "ui/app/main_window.h"
#include "ui/app/quit_signals.h"
#include "ui/app/tesmora.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace tesmora::cli {

namespace {

// Developer hook: with TESMORA_SCREENSHOT set to a file path, the window is grabbed as a PNG once it
// has settled, and the application quits (scripts/screenshot.sh runs it offscreen).
void schedule_screenshot(QWidget& window, const char* path)
{
    QTimer::singleShot(700, &window, [&window, file = QString::fromLocal8Bit(path)]() {
        if (!window.grab().save(file, "PNG"))
            std::fprintf(stderr, "screenshot: cannot write %s\n", qPrintable(file));
        QApplication::quit();
    });
}

// Benchmark hook: with TESMORA_EXIT_AFTER_FIRST_FRAME set, the application quits as soon as the
// window has painted once (bench/shell.cpp times a whole start that way).
class FirstFrameExit : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            QTimer::singleShot(0, qApp, &QApplication::quit);
            qApp->removeEventFilter(this);
        }
        return false;
    }
};

} // namespace

int run_gui(const Args&)
{
    // The window reads no argument; Qt gets the program name only, so that no argument is taken for
    // one of its own options.
    static char program[] = "tesmora";
    static char* argv[] = {program, nullptr};
    int argc = 1;
    QApplication app(argc, argv);
    // Before the window opens: a signal during its start ends it as soon as the event loop runs.
    ui::app::quit_on_termination_signals(app);
    // The icons are compiled in (AppAssets); the window draws them from there.
    auto window = ui::app::open_main_window(app);
    if (const char* shot = std::getenv("TESMORA_SCREENSHOT")) schedule_screenshot(*window, shot);
    if (std::getenv("TESMORA_EXIT_AFTER_FIRST_FRAME")) app.installEventFilter(new FirstFrameExit(&app));
    return app.exec();
}

} // namespace tesmora::cli
