#pragma once
// The window's end on the signals of a logout, a closed terminal or Ctrl-C: the same as closing it.

class QCoreApplication;

namespace tesmora::ui::process {

// From now on SIGTERM, SIGHUP and SIGINT end the application's event loop as closing the window
// does, so the open note is saved and the store closed before the process ends; unlike a close,
// they ask nothing when the note cannot be saved. The signal handler only writes a byte to a
// pipe; the event loop reads it and quits. Installed once.
void quit_on_termination_signals(QCoreApplication& app);

} // namespace tesmora::ui::process
