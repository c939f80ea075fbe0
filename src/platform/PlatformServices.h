#pragma once

#include "platform/Autostart.h"
#include "platform/DesktopWindow.h"
#include "platform/HotKeys.h"
#include "platform/InstanceGuard.h"
#include "platform/Pointer.h"

#include <functional>
#include <memory>
#include <string>

// The desktop services the program uses, picked once at start-up.
struct PlatformServices {
    std::unique_ptr<IPointer> pointer;
    std::unique_ptr<IInstanceGuard> instanceGuard;
    std::unique_ptr<IDesktopWindow> desktopWindow;
    std::unique_ptr<IHotKeys> hotKeys;
    std::unique_ptr<IAutostart> autostart;
    // The running executable's path as raw bytes (what an autostart entry starts).
    std::string executablePath;
};

// The services of the desktop the application runs on (X11), or the fakes when it runs without one
// (Qt's offscreen platform). Call after the QGuiApplication exists.
std::unique_ptr<PlatformServices> CreatePlatformServices();

// The fakes alone, for tests.
std::unique_ptr<PlatformServices> CreateFakePlatformServices();

// The end of the session (or Ctrl+C in a terminal) runs onTerminate on the main thread instead of
// killing the process where it stands.
bool HandleTerminationRequests(std::function<void()> onTerminate);
