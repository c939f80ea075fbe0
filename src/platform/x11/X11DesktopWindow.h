#pragma once

#include "platform/DesktopWindow.h"

// The EWMH skip-taskbar and skip-pager states: written on an unmapped window, asked of the window
// manager for a mapped one.
class X11DesktopWindow final : public IDesktopWindow {
public:
    bool KeepOffTaskbar(std::uintptr_t nativeWindowId) override;
    bool SetOnTaskbar(std::uintptr_t nativeWindowId, bool onTaskbar) override;
};
