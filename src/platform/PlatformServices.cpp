#include "platform/PlatformServices.h"

#include "platform/fake/FakeAutostart.h"
#include "platform/fake/FakeDesktopWindow.h"
#include "platform/fake/FakeHotKeys.h"
#include "platform/fake/FakeInstanceGuard.h"
#include "platform/fake/FakePointer.h"
#include "platform/posix/ExecutableFile.h"
#include "platform/posix/FileLockInstanceGuard.h"
#include "platform/posix/TerminationSignals.h"
#include "platform/x11/X11DesktopWindow.h"
#include "platform/x11/X11HotKeys.h"
#include "platform/x11/X11KeyboardEvents.h"
#include "platform/x11/X11Pointer.h"
#include "platform/xdg/XdgAutostart.h"

#include <QGuiApplication>

std::unique_ptr<PlatformServices> CreatePlatformServices() {
    auto services = std::make_unique<PlatformServices>();
    services->instanceGuard = std::make_unique<FileLockInstanceGuard>();
    services->autostart = std::make_unique<XdgAutostart>();
    services->executablePath = ExecutableFile();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        services->pointer = X11Pointer::Create();
        services->desktopWindow = std::make_unique<X11DesktopWindow>();
        services->hotKeys = std::make_unique<X11HotKeys>();
        // Without it every synthesised click would also wake this program; nothing else depends on it.
        SelectKeyboardStateWithoutPointerButtons();
    }
    if (!services->pointer)
        services->pointer = std::make_unique<FakePointer>();
    if (!services->desktopWindow)
        services->desktopWindow = std::make_unique<FakeDesktopWindow>();
    if (!services->hotKeys)
        services->hotKeys = std::make_unique<FakeHotKeys>();
    return services;
}

std::unique_ptr<PlatformServices> CreateFakePlatformServices() {
    auto services = std::make_unique<PlatformServices>();
    services->instanceGuard = std::make_unique<FakeInstanceGuard>();
    services->pointer = std::make_unique<FakePointer>();
    services->desktopWindow = std::make_unique<FakeDesktopWindow>();
    services->hotKeys = std::make_unique<FakeHotKeys>();
    services->autostart = std::make_unique<FakeAutostart>();
    services->executablePath = ExecutableFile();
    return services;
}

bool HandleTerminationRequests(std::function<void()> onTerminate) {
    return HandleTerminationSignals(std::move(onTerminate));
}
