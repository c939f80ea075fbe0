/*
 * Narrows the XKB state notifications that the server sends on Qt's connection to modifier and
 * group changes. It needs Qt already running on X11; without that connection it returns false and
 * changes nothing.
 */
#include "platform/x11/X11KeyboardEvents.h"

#include <QGuiApplication>
#define explicit explicit_ // the xkb header uses a C++ keyword as a field name
#include <xcb/xkb.h>
#undef explicit

bool SelectKeyboardStateWithoutPointerButtons() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    constexpr std::uint16_t kUsedParts =
        XCB_XKB_STATE_PART_MODIFIER_STATE | XCB_XKB_STATE_PART_MODIFIER_BASE |
        XCB_XKB_STATE_PART_MODIFIER_LATCH | XCB_XKB_STATE_PART_MODIFIER_LOCK |
        XCB_XKB_STATE_PART_GROUP_STATE | XCB_XKB_STATE_PART_GROUP_BASE | XCB_XKB_STATE_PART_GROUP_LATCH |
        XCB_XKB_STATE_PART_GROUP_LOCK;
    xcb_xkb_select_events_details_t details{};
    // affectState names the bits to change and stateDetails gives their new values, so a part
    // named only here is switched off, the pointer buttons among them.
    details.affectState = 0x3FFF; // every part of the state
    details.stateDetails = kUsedParts;
    const xcb_void_cookie_t cookie = xcb_xkb_select_events_aux_checked(
        connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, 0, 0, &details);
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    const bool ok = error == nullptr;
    free(error);
    return ok;
}
