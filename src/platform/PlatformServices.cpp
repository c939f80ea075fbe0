#include "platform/PlatformServices.h"

#include "platform/none/NoDesktopWindow.h"
#include "platform/none/NoHotKeys.h"
#include "platform/none/UnavailablePointer.h"
#include "platform/posix/EndProcess.h"
#include "platform/posix/ExecutableFile.h"
#include "platform/posix/FileLockInstanceGuard.h"
#include "platform/posix/TerminationSignals.h"
#include "platform/qt/QtMessageBoxes.h"
#include "platform/qt/QtNotificationIcon.h"
#include "platform/xdg/XdgAutostart.h"
#ifdef POINTREL_HAVE_X11
#include "platform/x11/X11Session.h"
#endif

#include <QGuiApplication>

QString NoBackendReason(const QString& qtPlatform) {
    if (qtPlatform == QLatin1String("xcb"))
        return NoClickReason(NoClickCause::NoX11Backend);
    if (qtPlatform.startsWith(QLatin1String("wayland")))
        return NoClickReason(NoClickCause::WaylandSession);
    return NoClickReason(NoClickCause::OtherQtPlatform, qtPlatform);
}

std::unique_ptr<PlatformServices> CreatePlatformServices(const QString& applicationName) {
    auto services = std::make_unique<PlatformServices>();
    services->instanceGuard = std::make_unique<FileLockInstanceGuard>();
    services->autostart = std::make_unique<XdgAutostart>();
    services->executablePath = ExecutableFile();
    services->messageBoxes = std::make_unique<QtMessageBoxes>(applicationName);
    services->createNotificationIcon = [](const QIcon& icon, QObject* parent) {
        return std::make_unique<QtNotificationIcon>(icon, parent);
    };
    services->terminateProcess = [](int exitCode) { EndProcess(exitCode); };

    // The backend for the session, by the platform Qt runs on (under offscreen no X11 backend may be
    // created at all). A Wayland backend goes beside this one.
    const QString qtPlatform = QGuiApplication::platformName();
#ifdef POINTREL_HAVE_X11
    if (qtPlatform == QLatin1String("xcb"))
        UseX11Session(*services);
#endif
    if (!services->pointer)
        SetClickUnavailable(*services, NoBackendReason(qtPlatform));
    if (!services->hotKeys)
        services->hotKeys = std::make_unique<NoHotKeys>();
    if (!services->desktopWindow)
        services->desktopWindow = std::make_unique<NoDesktopWindow>();
    return services;
}

void SetClickUnavailable(PlatformServices& services, const QString& reason) {
    services.pointer = std::make_unique<UnavailablePointer>(reason);
    services.clickUnavailable = reason;
}

bool HandleTerminationRequests(std::function<void()> onTerminate) {
    return HandleTerminationSignals(std::move(onTerminate));
}
