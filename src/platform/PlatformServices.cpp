#include "platform/PlatformServices.h"

#include "platform/ExecutableFile.h"
#include "platform/none/NoDesktopWindow.h"
#include "platform/none/NoHotKeys.h"
#include "platform/none/UnavailablePointer.h"
#include "platform/posix/EndProcess.h"
#include "platform/posix/FileLockInstanceGuard.h"
#include "platform/posix/TerminationSignals.h"
#include "platform/qt/QtMessageBoxes.h"
#include "platform/qt/QtNotificationIcon.h"
#include "platform/xdg/XdgAutostart.h"
#ifdef POINTREL_HAVE_X11
#include "platform/x11/X11Session.h"
#endif
#ifdef POINTREL_HAVE_WAYLAND
#include "platform/wayland/WaylandSession.h"
#endif

#include <QGuiApplication>
#include <cstdlib>

// Wayland is matched by prefix because Qt has several platform names that begin so, such as
// "wayland-egl". A name like "offscreen" falls through to the last line and is passed on as the
// detail of the text.
QString NoBackendReason(const QString& qtPlatform) {
    if (qtPlatform == QLatin1String("xcb"))
        return NoClickReason(NoClickCause::NoX11Backend);
    if (qtPlatform.startsWith(QLatin1String("wayland")))
        return NoClickReason(NoClickCause::NoWaylandBackend);
    return NoClickReason(NoClickCause::OtherQtPlatform, qtPlatform);
}

std::unique_ptr<PlatformServices> CreatePlatformServices(const QString& applicationName) {
    auto services = std::make_unique<PlatformServices>();
    services->instanceGuard = CreateInstanceGuard();
    services->autostart = std::make_unique<XdgAutostart>();
    services->executablePath = ExecutableFile();
    services->messageBoxes = std::make_unique<QtMessageBoxes>(applicationName);
    services->createNotificationIcon = [](const QIcon& icon, QObject* parent) {
        return std::make_unique<QtNotificationIcon>(icon, parent);
    };
    services->terminateProcess = [](int exitCode) { EndProcess(exitCode); };

    // The backend for the session, by the platform Qt runs on (under offscreen no backend may be
    // created at all).
    const QString qtPlatform = QGuiApplication::platformName();
#ifdef POINTREL_HAVE_X11
    if (qtPlatform == QLatin1String("xcb"))
        UseX11Session(*services);
#endif
#ifdef POINTREL_HAVE_WAYLAND
    if (qtPlatform.startsWith(QLatin1String("wayland")))
        UseWaylandSession(*services);
#endif
    // Tests the slots, not the platform name, so one check serves both a build without the backend
    // and a platform such as offscreen. It must follow the session calls; afterwards pointer,
    // hotKeys and desktopWindow are never null.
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
    // This pointed into the pointer just replaced and would dangle if kept.
    services.pointerAccess = nullptr;
    services.clickUnavailable = reason;
}

std::unique_ptr<IInstanceGuard> CreateInstanceGuard() {
    return std::make_unique<FileLockInstanceGuard>();
}

void PreferSessionPlatform(const std::vector<std::string>& arguments) {
    // The person's own choice stands: QT_QPA_PLATFORM, or -platform on the command line.
    if (const char* chosen = std::getenv("QT_QPA_PLATFORM"); chosen && *chosen)
        return;
    // rfind from position 0 is a prefix test: "-platform=xcb" matches, "my-platform=xcb" does not.
    for (const std::string& argument : arguments)
        if (argument == "-platform" || argument == "--platform" || argument.rfind("-platform=", 0) == 0)
            return;
    // An empty variable counts as unset. Qt tries the listed platforms in order, so xcb remains
    // the fallback when wayland cannot start.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!wayland || !*wayland)
        return;
    // Through XWayland the clicks would reach X11 programs only; natively they reach every window.
    ::setenv("QT_QPA_PLATFORM", "wayland;xcb", 1);
}

bool HandleTerminationRequests(std::function<void()> onTerminate) {
    return HandleTerminationSignals(std::move(onTerminate));
}
