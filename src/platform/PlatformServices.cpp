#include "platform/PlatformServices.h"

#include "platform/fake/FakeInstanceGuard.h"
#include "platform/fake/FakePointer.h"
#include "platform/posix/FileLockInstanceGuard.h"
#include "platform/x11/X11Pointer.h"

#include <QGuiApplication>

std::unique_ptr<PlatformServices> CreatePlatformServices() {
    auto services = std::make_unique<PlatformServices>();
    services->instanceGuard = std::make_unique<FileLockInstanceGuard>();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        services->pointer = X11Pointer::Create();
    if (!services->pointer)
        services->pointer = std::make_unique<FakePointer>();
    return services;
}

std::unique_ptr<PlatformServices> CreateFakePlatformServices() {
    auto services = std::make_unique<PlatformServices>();
    services->instanceGuard = std::make_unique<FakeInstanceGuard>();
    services->pointer = std::make_unique<FakePointer>();
    return services;
}
