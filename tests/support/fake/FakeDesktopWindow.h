#pragma once

#include "platform/DesktopWindow.h"

#include <vector>

// Records the windows it was asked to keep off the taskbar, and whether the window is on it.
class FakeDesktopWindow final : public IDesktopWindow {
public:
    bool KeepOffTaskbar(std::uintptr_t nativeWindowId) override {
        keptOff.push_back(nativeWindowId);
        onTaskbar = false;
        return true;
    }
    bool SetOnTaskbar(std::uintptr_t, bool on) override {
        onTaskbar = on;
        return true;
    }
    std::vector<std::uintptr_t> keptOff;
    bool onTaskbar = false;
};
