#pragma once
// The signals that ask a process to end: SIGTERM (a logout, a service manager, a client closing its
// server), SIGHUP (its terminal closed) and SIGINT (Ctrl-C).

namespace tesmora::platform {

// From now on `handler` runs on each of these signals instead of their default, which ends the
// process at once. System calls that a signal interrupts start again. The handler may only do
// what is safe in a signal handler.
void handle_termination_signals(void (*handler)(int));

} // namespace tesmora::platform
