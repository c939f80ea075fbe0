#pragma once

#include <algorithm>

// The desktop's pointer: where it stands, and synthesised moves and button events at absolute
// positions in root-window pixels (the whole screen across all monitors, top left at 0, 0).
struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

enum class PointerButton { Left, Right };

// A position brought onto a screen of the given size: each coordinate is held to the nearest
// pixel of the screen, so a position far outside never wraps round to some other place.
inline ScreenPoint ClampToScreen(ScreenPoint point, int width, int height) {
    return {std::clamp(point.x, 0, std::max(width, 1) - 1), std::clamp(point.y, 0, std::max(height, 1) - 1)};
}

class IPointer {
public:
    virtual ~IPointer() = default;

    // False when the position cannot be read.
    virtual bool Position(ScreenPoint& out) = 0;
    // Whether a window lies under the point.
    virtual bool WindowAt(ScreenPoint point) = 0;
    // Each returns false when the event could not be synthesised. A position off the screen goes
    // to the nearest point of the screen.
    virtual bool MoveTo(ScreenPoint point) = 0;
    virtual bool Press(PointerButton button) = 0;
    virtual bool Release(PointerButton button) = 0;
    // Sends the click just made and waits, for a short bounded time, until the desktop has handed it
    // to the window under the pointer. Only then may the pointer move on. False when the wait ran out.
    virtual bool WaitUntilDelivered(PointerButton button) = 0;
};
