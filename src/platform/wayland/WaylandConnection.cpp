/*
 * Both entry points pump a Wayland connection through DispatchFor: ReadPendingEvents once with no
 * wait, RoundTrip repeatedly until its sync callback sets a flag, the deadline passes or the
 * connection fails.
 */
#include "platform/wayland/WaylandConnection.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <wayland-client.h>

namespace {
// Waits at most timeoutMs for events, reads and handles them. False when the connection broke.
bool DispatchFor(wl_display* display, int timeoutMs) {
    // Preparing fails while events are still queued, so those are handled first; once it succeeds,
    // every path must read or cancel.
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0)
            return false;
    // EAGAIN means the socket is full: the unsent requests stay buffered for a later flush.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        return false;
    }
    pollfd ready{wl_display_get_fd(display), POLLIN, 0};
    const int polled = ::poll(&ready, 1, timeoutMs);
    if (polled > 0) {
        if (wl_display_read_events(display) < 0)
            return false;
    } else {
        wl_display_cancel_read(display);
        // A signal counts as a wait without events; RoundTrip then goes on with the time left.
        if (polled < 0 && errno != EINTR)
            return false;
    }
    return wl_display_dispatch_pending(display) >= 0;
}

void Done(void* data, wl_callback*, uint32_t) {
    *static_cast<bool*>(data) = true;
}
const wl_callback_listener kDoneListener = [] {
    wl_callback_listener listener{};
    listener.done = Done;
    return listener;
}();
} // namespace

bool WaylandConnection::ReadPendingEvents(wl_display* display) {
    return DispatchFor(display, 0);
}

bool WaylandConnection::RoundTrip(wl_display* display, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &kDoneListener, &done);
    bool alive = true;
    while (!done && alive) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Whole milliseconds, rounded down: 0.9 ms left counts as 0 and ends the wait.
        if (left <= 0)
            break;
        alive = DispatchFor(display, static_cast<int>(left));
    }
    // After a timeout the answer may still come; without its callback it can't write to the dead
    // local flag.
    wl_callback_destroy(callback);
    return done;
}
