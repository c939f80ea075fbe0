#pragma once

struct wl_display;

// What the pointers on a connection of their own share.
namespace WaylandConnection {
// Reads and handles what the compositor has sent (outputs that came, went or moved), without waiting
// for more. False when the connection broke.
bool ReadPendingEvents(wl_display* display);
// A round trip that gives up after timeoutMs: true once the compositor has answered, so that it has
// handled every request sent before. False when the time ran out or the connection broke.
bool RoundTrip(wl_display* display, int timeoutMs);
} // namespace WaylandConnection
