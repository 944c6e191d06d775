/*
 * Registers one handler for three signals through sigaction; as the mask is empty, a different one
 * of them can interrupt the handler while it runs.
 */
#include "platform/termination_signals.h"

#include <csignal>
#include <initializer_list>

namespace tesmora::platform {

void handle_termination_signals(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

} // namespace tesmora::platform
