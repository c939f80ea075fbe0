#pragma once

#include "platform/Pointer.h"

#include <functional>

// Where no program may read the pointer's position (Wayland), capture shows a see-through surface over
// every screen and follows the pointer across it. Positions are those the pointer clicks at.
class ICaptureSurface {
public:
    virtual ~ICaptureSurface() = default;
    // Shows the surface. onClick runs with the position when the person clicks it, onCancel when they
    // press Esc; the surface stays until Hide().
    virtual void Show(std::function<void(ScreenPoint)> onClick, std::function<void()> onCancel) = 0;
    virtual void Hide() = 0;
    virtual bool IsShown() const = 0;
    // The pointer's last position over the surface; false when it has not been over it since Show().
    virtual bool Position(ScreenPoint& out) const = 0;
};
