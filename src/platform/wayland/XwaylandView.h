#pragma once

#include "platform/Pointer.h"

// What Xwayland, the X server the compositor runs for X11 programs, makes of the pointer. Positions
// are its root's, which is the compositor's layout.
class IXwaylandView {
public:
    virtual ~IXwaylandView() = default;

    struct PointerState {
        bool inWindow = false; // Xwayland has the pointer in one of its windows
        ScreenPoint at;
        bool left = false; // buttons down
        bool right = false;
    };
    // Its top-level window shown at the point, 0 for none (a native window may still cover it).
    virtual unsigned long WindowAt(ScreenPoint point) = 0;
    // False when Xwayland cannot be asked any more.
    virtual bool Read(PointerState& out) = 0;
};
