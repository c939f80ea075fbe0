#pragma once

#include "platform/Autostart.h"
#include "platform/CaptureSurface.h"
#include "platform/DesktopWindow.h"
#include "platform/HotKeys.h"
#include "platform/InstanceGuard.h"
#include "platform/MessageBoxes.h"
#include "platform/NotificationIcon.h"
#include "platform/Pointer.h"
#include "platform/PointerAccess.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QIcon;
class QObject;

// The desktop services the program uses, picked once at start-up and handed to whoever needs them.
struct PlatformServices {
    std::unique_ptr<IPointer> pointer;
    // Where the desktop hands the pointer out only on request (the remote-desktop portal): how to ask.
    // Part of the pointer; null where the pointer needs no asking.
    IPointerAccess* pointerAccess = nullptr;
    // Set when nothing can click in this session: why, and what to do, as the person reads it. The
    // pointer then clicks nothing.
    std::optional<QString> clickUnavailable;
    // Said once at start when the session set something up on the person's behalf, and where.
    std::optional<QString> notice;
    // Where the pointer's position cannot be read (Wayland), capture follows the pointer over this;
    // null where Position() serves.
    std::unique_ptr<ICaptureSurface> captureSurface;
    std::unique_ptr<IInstanceGuard> instanceGuard;
    // False where the desktop may offer no minimising (Wayland): a window hidden without a notification
    // area is then hidden for real, and brought back by the command line or a second start.
    bool canMinimise = true;
    std::unique_ptr<IDesktopWindow> desktopWindow;
    std::unique_ptr<IHotKeys> hotKeys;
    std::unique_ptr<IAutostart> autostart;
    std::unique_ptr<IMessageBoxes> messageBoxes;
    // Makes the program's icon for the notification area (not shown yet).
    std::function<std::unique_ptr<INotificationIcon>(const QIcon& icon, QObject* parent)>
        createNotificationIcon;
    // Ends the process at once with the exit code.
    std::function<void(int exitCode)> terminateProcess;
    // The running executable's path as raw bytes (what an autostart entry starts).
    std::string executablePath;
};

// The services of the session the application runs in, with the backends this build has. Where none
// can click there, the pointer clicks nothing and clickUnavailable says why; nothing is ever faked.
// Call after the QApplication exists; applicationName titles the message boxes.
std::unique_ptr<PlatformServices> CreatePlatformServices(const QString& applicationName);

// Why a session on that Qt platform cannot click when this build has no backend that serves it.
QString NoBackendReason(const QString& qtPlatform);

// Leaves the services without clicks: a pointer that clicks nothing, and the reason to tell.
void SetClickUnavailable(PlatformServices& services, const QString& reason);

// The guard alone, for a command sent to the running copy without starting the program.
std::unique_ptr<IInstanceGuard> CreateInstanceGuard();

// Before the QApplication exists: on a Wayland session the window runs natively on Wayland, unless the
// person chose a platform (QT_QPA_PLATFORM or -platform among the arguments).
void PreferSessionPlatform(const std::vector<std::string>& arguments);

// The end of the session (or Ctrl+C in a terminal) runs onTerminate on the main thread instead of
// killing the process where it stands.
bool HandleTerminationRequests(std::function<void()> onTerminate);
