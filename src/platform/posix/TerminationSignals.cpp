/*
 * Turns a signal into an ordinary event: the handler writes one byte to a pipe, and a notifier on
 * its read end runs the callback from the event loop.
 */
#include "platform/posix/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};

extern "C" void OnSignal(int) {
    // Only async-signal-safe work here: one byte into the pipe.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}
} // namespace

bool HandleTerminationSignals(std::function<void()> onTerminate) {
    // An open pipe marks an earlier call, so a second one returns false and keeps the first
    // callback. Being non-blocking, the handler cannot stall on a full pipe.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onTerminate = std::move(onTerminate)] {
        char buffer[16];
        // Empties the pipe, so signals that arrived together cause one onTerminate call.
        while (::read(g_pipe[0], buffer, sizeof(buffer)) > 0) {
        }
        onTerminate();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    return true;
}
