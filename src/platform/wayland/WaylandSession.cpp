#include "platform/wayland/WaylandSession.h"

#include "platform/PlatformServices.h"
#include "platform/none/UnavailablePointer.h"
#include "platform/portal/PortalPointer.h"
#include "platform/qt/QtCaptureOverlay.h"
#include "platform/qt/QtMessageBoxes.h"
#include "platform/wayland/WaylandLayerOverlay.h"
#include "platform/wayland/WaylandPointer.h"

void UseWaylandSession(PlatformServices& services) {
    // A layer-shell surface leaves the desktop in sight; a full-screen window (the compositors without
    // the layer shell: GNOME, KDE Plasma) may hide it.
    if (auto overlay = WaylandLayerOverlay::Create())
        services.captureSurface = std::move(overlay);
    else
        services.captureSurface = std::make_unique<QtCaptureOverlay>();
    // sway, for one, ignores a request to minimise.
    services.canMinimise = false;
    WaylandPointer::Failure failure = WaylandPointer::Failure::NoCompositor;
    if (auto pointer = WaylandPointer::Create(&failure)) {
        services.pointer = std::move(pointer);
        return;
    }
    // GNOME (KDE Plasma too): the desktop's remote-desktop portal, which asks the person at the first
    // click of a run; GNOME's dialog is explained before it shows. Elsewhere a portal may offer the
    // interface through a backend that cannot serve that compositor.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    const bool gnome = desktops.contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
    const bool kde = desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive);
    if (failure == WaylandPointer::Failure::NoVirtualPointer && (gnome || kde)) {
        if (auto portal = PortalPointer::Create({{}, {}, gnome ? ShowNoticeThen : nullptr})) {
            services.pointerAccess = portal.get();
            services.pointer = std::move(portal);
            return;
        }
    }
    SetClickUnavailable(services, NoClickReason(failure == WaylandPointer::Failure::NoVirtualPointer
                                                    ? NoClickCause::NoVirtualPointer
                                                    : NoClickCause::NoCompositor));
}
