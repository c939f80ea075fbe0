// The services of a Windows session: one backend, always there.
#include "platform/PlatformServices.h"

#include "platform/ExecutableFile.h"
#include "platform/none/NoHotKeys.h"
#include "platform/none/UnavailablePointer.h"
#include "platform/posix/EndProcess.h"
#include "platform/posix/TerminationSignals.h"
#include "platform/qt/QtMessageBoxes.h"
#include "platform/qt/QtNotificationIcon.h"
#include "platform/win32/Win32Autostart.h"
#include "platform/win32/Win32DesktopWindow.h"
#include "platform/win32/Win32HotKeys.h"
#include "platform/win32/Win32InstanceGuard.h"
#include "platform/win32/Win32Pointer.h"

#include <QGuiApplication>

// The cause is fixed to OtherQtPlatform: CreatePlatformServices asks for this text only once the
// platform name has turned out not to be "windows".
QString NoBackendReason(const QString& qtPlatform) {
    return NoClickReason(NoClickCause::OtherQtPlatform, qtPlatform);
}

// Call it once the QGuiApplication exists, because the choice of pointer and hot keys rests on the
// platform name that Qt has settled on by then.
std::unique_ptr<PlatformServices> CreatePlatformServices(const QString& applicationName) {
    auto services = std::make_unique<PlatformServices>();
    services->instanceGuard = CreateInstanceGuard();
    services->autostart = std::make_unique<Win32Autostart>();
    services->executablePath = ExecutableFile();
    services->messageBoxes = std::make_unique<QtMessageBoxes>(applicationName);
    services->createNotificationIcon = [](const QIcon& icon, QObject* parent) {
        return std::make_unique<QtNotificationIcon>(icon, parent);
    };
    // EndProcess flushes the C streams and then exits the process, so control does not come back
    // and destructors of objects on the stack do not run.
    services->terminateProcess = [](int exitCode) { EndProcess(exitCode); };
    services->desktopWindow = std::make_unique<Win32DesktopWindow>();
    // Under offscreen (the tests' platform) nothing may click or take keys.
    const QString qtPlatform = QGuiApplication::platformName();
    if (qtPlatform == QLatin1String("windows")) {
        services->pointer = std::make_unique<Win32Pointer>();
        services->hotKeys = std::make_unique<Win32HotKeys>();
    } else {
        SetClickUnavailable(*services, NoBackendReason(qtPlatform));
        services->hotKeys = std::make_unique<NoHotKeys>();
    }
    return services;
}

// Replaces the pointer, destroying the one held before, and clears pointerAccess with it; the
// reason goes both into the new pointer and into clickUnavailable, so the two agree.
void SetClickUnavailable(PlatformServices& services, const QString& reason) {
    services.pointer = std::make_unique<UnavailablePointer>(reason);
    services.pointerAccess = nullptr;
    services.clickUnavailable = reason;
}

std::unique_ptr<IInstanceGuard> CreateInstanceGuard() {
    return std::make_unique<Win32InstanceGuard>();
}

void PreferSessionPlatform(const std::vector<std::string>&) {}

// False means a handler is already in place: the first one stays and the new one is dropped. The
// application object must exist before the call, since the filter for the end of the session is
// installed on it.
bool HandleTerminationRequests(std::function<void()> onTerminate) {
    return HandleTerminationSignals(std::move(onTerminate));
}
