#include "support/fake/FakePlatformServices.h"

#include "platform/ExecutableFile.h"
#include "support/fake/FakeAutostart.h"
#include "support/fake/FakeDesktopWindow.h"
#include "support/fake/FakeHotKeys.h"
#include "support/fake/FakeInstanceGuard.h"
#include "support/fake/FakeNotificationIcon.h"
#include "support/fake/FakePointer.h"
#include "support/fake/RecordingMessageBoxes.h"

std::unique_ptr<PlatformServices> CreateFakePlatformServices() {
    auto services = std::make_unique<PlatformServices>();
    services->instanceGuard = std::make_unique<FakeInstanceGuard>();
    services->pointer = std::make_unique<FakePointer>();
    services->desktopWindow = std::make_unique<FakeDesktopWindow>();
    services->hotKeys = std::make_unique<FakeHotKeys>();
    services->autostart = std::make_unique<FakeAutostart>();
    services->messageBoxes = std::make_unique<RecordingMessageBoxes>();
    // Each call makes a new icon and ignores both arguments. A test that has to reach the icon
    // needs a factory of its own that keeps the pointer.
    services->createNotificationIcon = [](const QIcon&, QObject*) {
        return std::make_unique<FakeNotificationIcon>();
    };
    // A test that looks at the way out puts its own recorder here.
    services->terminateProcess = [](int) {};
    // This is a real value: the path of the running test executable.
    services->executablePath = ExecutableFile();
    return services;
}
