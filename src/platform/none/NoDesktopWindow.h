#pragma once

#include "platform/DesktopWindow.h"

// A session whose taskbar this program cannot address: the window stays as the toolkit shows it.
class NoDesktopWindow final : public IDesktopWindow {
public:
    bool KeepOffTaskbar(std::uintptr_t) override { return false; }
    bool SetOnTaskbar(std::uintptr_t, bool) override { return false; }
};
