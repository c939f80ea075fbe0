#pragma once

#include "platform/DesktopWindow.h"

// The taskbar shows a top-level window unless it is a tool window: the window's extended style
// switched between the two.
class Win32DesktopWindow final : public IDesktopWindow {
public:
    bool KeepOffTaskbar(std::uintptr_t nativeWindowId) override;
    bool SetOnTaskbar(std::uintptr_t nativeWindowId, bool onTaskbar) override;
};
