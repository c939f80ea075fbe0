#include "platform/wayland/WaylandSession.h"

#include "platform/PlatformServices.h"
#include "platform/none/UnavailablePointer.h"
#include "platform/portal/PortalHotKeys.h"
#include "platform/portal/PortalPointer.h"
#include "platform/qt/QtCaptureOverlay.h"
#include "platform/qt/QtMessageBoxes.h"
#include "platform/wayland/WaylandLayerOverlay.h"
#include "platform/wayland/WaylandPointer.h"
#ifdef POINTREL_HAVE_X11
#include "platform/x11/XwaylandX11View.h"
#endif
#ifdef POINTREL_HAVE_KWIN_FAKE_INPUT
#include "platform/wayland/KwinFakeInputPointer.h"
#include "platform/xdg/KdeFakeInputEntry.h"
#include "rules/Texts.h"

#include <QFile>
#include <chrono>
#include <thread>
#endif

namespace {
#ifdef POINTREL_HAVE_KWIN_FAKE_INPUT
// KDE Plasma: kwin's fake input, which it offers to an executable a desktop entry names. A copy that no
// entry names yet (run from a build folder, say) writes its own and connects anew. Sets onKwin when the
// compositor is kwin, and names the entry in entryPath.
std::unique_ptr<IPointer> KwinPointer(PlatformServices& services, bool& onKwin, QString& entryPath) {
    using Failure = KwinFakeInputPointer::Failure;
    Failure failure = Failure::NotKwin;
    if (auto pointer = KwinFakeInputPointer::Create(&failure))
        return pointer;
    onKwin = failure == Failure::NotOffered;
    if (!onKwin)
        return nullptr;
    entryPath =
        QFile::decodeName(QByteArray::fromStdString(KdeFakeInputEntry::PathFor(services.executablePath)));
    if (KdeFakeInputEntry::Ensure("Pointrel", services.executablePath) != KdeFakeInputEntry::Outcome::Written)
        return nullptr;
    // kwin looks the entries up anew for each connection, but rereads their folders at most every
    // 1.5 seconds: tries over 3 seconds.
    for (int attempt = 0; attempt < 16; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (auto pointer = KwinFakeInputPointer::Create()) {
            services.notice = QString::fromUtf8(Texts::kKwinEntryWritten.data(),
                                                static_cast<qsizetype>(Texts::kKwinEntryWritten.size()))
                                  .arg(entryPath);
            return pointer;
        }
    }
    return nullptr;
}
#endif
} // namespace

void UseWaylandSession(PlatformServices& services) {
    // A layer-shell surface leaves the desktop in sight; a full-screen window (the compositors without
    // the layer shell: GNOME) may hide it.
    if (auto overlay = WaylandLayerOverlay::Create())
        services.captureSurface = std::move(overlay);
    else
        services.captureSurface = std::make_unique<QtCaptureOverlay>();
    // sway, for one, ignores a request to minimise.
    services.canMinimise = false;
    // No Wayland program may grab keys; the desktop's portal takes them for it where it can (KDE Plasma).
    services.hotKeys = std::make_unique<PortalHotKeys>();
    // The routes in order: the wlroots virtual pointer, kwin's fake input, the remote-desktop portal.
    WaylandPointer::Failure failure = WaylandPointer::Failure::NoCompositor;
    if (auto pointer = WaylandPointer::Create(&failure)) {
#ifdef POINTREL_HAVE_X11
        pointer->WatchXwayland(XwaylandX11View::Create());
#endif
        services.pointer = std::move(pointer);
        return;
    }
    NoClickCause cause = failure == WaylandPointer::Failure::NoVirtualPointer ? NoClickCause::NoVirtualPointer
                                                                              : NoClickCause::NoCompositor;
    QString detail;
#ifdef POINTREL_HAVE_KWIN_FAKE_INPUT
    bool onKwin = false;
    if (cause == NoClickCause::NoVirtualPointer) {
        if (auto pointer = KwinPointer(services, onKwin, detail)) {
            services.pointer = std::move(pointer);
            return;
        }
    }
    if (onKwin)
        cause = NoClickCause::KwinNotAllowed;
#endif
    // GNOME (KDE Plasma too, where fake input is not offered): the desktop's remote-desktop portal, which
    // asks the person at the first click of a run; GNOME's dialog is explained before it shows. Elsewhere
    // a portal may offer the interface through a backend that cannot serve that compositor.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    const bool gnome = desktops.contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
    const bool kde = desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive);
    if (failure == WaylandPointer::Failure::NoVirtualPointer && (gnome || kde)) {
        using Desktop = PortalPointer::Desktop;
        if (auto portal = PortalPointer::Create(gnome ? Desktop::Gnome : Desktop::Kde,
                                                {{}, {}, gnome ? ShowNoticeThen : nullptr})) {
            services.pointerAccess = portal.get();
            services.pointer = std::move(portal);
            return;
        }
    }
    SetClickUnavailable(services, NoClickReason(cause, detail));
}
