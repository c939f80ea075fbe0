#pragma once

#include "platform/DesktopWindow.h"

#include <vector>

// Records the windows it was asked to keep off the taskbar.
class FakeDesktopWindow final : public IDesktopWindow {
public:
    bool KeepOffTaskbar(std::uintptr_t nativeWindowId) override {
        keptOff.push_back(nativeWindowId);
        return true;
    }
    std::vector<std::uintptr_t> keptOff;
};
