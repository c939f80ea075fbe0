#pragma once

#include <cstdint>

// What the desktop shows of the program's top-level window.
class IDesktopWindow {
public:
    virtual ~IDesktopWindow() = default;
    // Keeps the window out of the taskbar and the pager/task switcher. Call before it is first shown.
    virtual bool KeepOffTaskbar(std::uintptr_t nativeWindowId) = 0;
    // Puts a shown window on the taskbar and in the task switcher, or takes it off again.
    virtual bool SetOnTaskbar(std::uintptr_t nativeWindowId, bool onTaskbar) = 0;
};
