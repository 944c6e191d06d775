#include "ui/process/quit_signals.h"

#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tesmora::ui::process {

namespace {

int signal_pipe[2] = {-1, -1};

// Runs on whichever thread the system picks; a write to a pipe is all it may safely do.
void on_termination_signal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A write that fails finds the pipe full: a byte already there wakes the loop all the same.
    // (The `!` because glibc marks write's result as one never to drop.)
    (void)!::write(signal_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void quit_on_termination_signals(QCoreApplication& app)
{
    if (signal_pipe[0] >= 0) return;
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char bytes[64];
        while (::read(signal_pipe[0], bytes, sizeof bytes) > 0) {
        }
        // exit() and not quit(), which closes the window first: a window whose note cannot be
        // saved would ask the user before it closes, and after a signal nobody may be there to
        // answer.
        QCoreApplication::exit(0);
    });
    platform::handle_termination_signals(on_termination_signal);
}

} // namespace tesmora::ui::process
