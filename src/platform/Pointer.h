#pragma once

// The desktop's pointer: where it stands, and synthesised moves and button events at absolute
// positions in root-window pixels (the whole screen across all monitors, top left at 0, 0).
struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

enum class PointerButton { Left, Right };

class IPointer {
public:
    virtual ~IPointer() = default;

    // False when the position cannot be read.
    virtual bool Position(ScreenPoint& out) = 0;
    // Whether a window lies under the point.
    virtual bool WindowAt(ScreenPoint point) = 0;
    // Each returns false when the event could not be synthesised.
    virtual bool MoveTo(ScreenPoint point) = 0;
    virtual bool Press(PointerButton button) = 0;
    virtual bool Release(PointerButton button) = 0;
    // Sends what was queued, so that a step's events leave at once.
    virtual void Flush() = 0;
};
