#pragma once

#include "platform/DesktopWindow.h"

// Sets the EWMH skip-taskbar and skip-pager states on the window before the window manager maps it.
class X11DesktopWindow final : public IDesktopWindow {
public:
    bool KeepOffTaskbar(std::uintptr_t nativeWindowId) override;
    // Asks the window manager, as the window-manager hints prescribe for a mapped window.
    bool SetOnTaskbar(std::uintptr_t nativeWindowId, bool onTaskbar) override;
};
