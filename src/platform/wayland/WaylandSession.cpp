#include "platform/wayland/WaylandSession.h"

#include "platform/PlatformServices.h"
#include "platform/none/UnavailablePointer.h"
#include "platform/qt/QtCaptureOverlay.h"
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
    SetClickUnavailable(services, NoClickReason(failure == WaylandPointer::Failure::NoVirtualPointer
                                                    ? NoClickCause::NoVirtualPointer
                                                    : NoClickCause::NoCompositor));
}
