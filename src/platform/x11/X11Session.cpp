/*
 * Fills the services with their X11 implementations and, when no pointer can be made, records the
 * reason why clicking is unavailable. Window and hot key services are set in either case.
 */
#include "platform/x11/X11Session.h"

#include "platform/PlatformServices.h"
#include "platform/none/UnavailablePointer.h"
#include "platform/x11/X11DesktopWindow.h"
#include "platform/x11/X11HotKeys.h"
#include "platform/x11/X11KeyboardEvents.h"
#include "platform/x11/X11Pointer.h"

void UseX11Session(PlatformServices& services) {
    services.desktopWindow = std::make_unique<X11DesktopWindow>();
    services.hotKeys = std::make_unique<X11HotKeys>();
    // Create writes this only when it returns null, so it is read only after the block below has
    // been passed over.
    X11Pointer::Failure failure = X11Pointer::Failure::NoDisplay;
    if (auto pointer = X11Pointer::Create(&failure)) {
        services.pointer = std::move(pointer);
        // Without it every synthesised click would also wake this program; nothing else depends on it.
        SelectKeyboardStateWithoutPointerButtons();
        return;
    }
    SetClickUnavailable(services,
                        NoClickReason(failure == X11Pointer::Failure::NoXTest ? NoClickCause::NoXTest
                                                                              : NoClickCause::NoXServer));
}
