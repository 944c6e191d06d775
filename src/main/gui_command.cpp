// The graphical application: what runs when the first argument names no sub-command.
#include "main/commands.h"

#include "ui/app/tesmora.h"
#include "ui/process/main_window.h"
#include "ui/process/quit_signals.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tesmora::main {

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
// window has painted once; with TESMORA_FIRST_FRAME_REPORT naming a file, the moment that frame was
// done (the monotonic clock, in nanoseconds, which every process of the machine shares) is written
// there, so that bench/shell.cpp tells the start to the frame apart from the exit that follows it.
class FirstFrame : public QObject
{
public:
    FirstFrame(QObject* parent, bool quit, const char* report)
        : QObject(parent), quit_(quit), report_(report ? report : "")
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            qApp->removeEventFilter(this);
            // Queued behind the paint: the whole window is painted and flushed in this one pass.
            QTimer::singleShot(0, qApp, [quit = quit_, report = report_]() {
                if (!report.empty()) write_report(report);
                // exit() and not quit(): the frame may be a message box's, whose own loop runs
                // before the application's, and quit() only ends the application's loop.
                if (quit) QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    static void write_report(const std::string& path)
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
        if (std::FILE* out = std::fopen(path.c_str(), "w")) {
            std::fprintf(out, "%lld\n", static_cast<long long>(ns));
            std::fclose(out);
        }
    }

    bool quit_;
    std::string report_;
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
    ui::process::quit_on_termination_signals(app);
    // Before the window opens: the first frame may be the message that says why it cannot.
    const bool exit_after_first_frame = std::getenv("TESMORA_EXIT_AFTER_FIRST_FRAME") != nullptr;
    const char* first_frame_report = std::getenv("TESMORA_FIRST_FRAME_REPORT");
    if (exit_after_first_frame || first_frame_report)
        app.installEventFilter(new FirstFrame(&app, exit_after_first_frame, first_frame_report));
    // The icons are compiled in (AppAssets); the window draws them from there.
    auto window = ui::process::open_main_window(app);
    if (const char* shot = std::getenv("TESMORA_SCREENSHOT")) schedule_screenshot(*window, shot);
    return app.exec();
}

} // namespace tesmora::main
