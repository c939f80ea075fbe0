/*
 * Grabs F1 to F4 on the X root window and turns the key events arriving on Qt's connection into
 * calls of one callback with the numbers 1 to 4. Register drops earlier grabs, works out the
 * lock-key modifier sets, grabs each key under them and installs the object as a native event
 * filter, which matches incoming keycodes against the grabbed keys. Unregister takes both back and
 * relies on the modifier sets still being those used for grabbing. Connection and filter come from
 * the Qt application, so it must be running before Register.
 */
#include "platform/x11/X11HotKeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <cstdlib>
#include <xcb/xcb.h>
#define explicit explicit_ // the xkb header uses a C++ keyword as a field name
#include <xcb/xkb.h>
#undef explicit

namespace {
struct Native {
    Display* display = nullptr;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

// Asks Qt at each call instead of keeping the pointers: once the application object is gone the
// fields come back null, so a late destructor does not touch a closed connection. Display and
// connection stay Qt's and must not be closed here.
Native NativeConnection() {
    Native n;
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return n;
    n.display = x11->display();
    n.connection = x11->connection();
    if (n.display)
        n.root = static_cast<xcb_window_t>(DefaultRootWindow(n.display));
    return n;
}

// The modifier bit a lock key's keysym sits on in the server's keymap (setups differ), or 0.
std::uint16_t ModifierOf(Display* display, KeySym keysym) {
    // Keycode 0 means that no key carries the keysym. It also fills the unused slots of the
    // modifier map, so searching for it would match an arbitrary modifier.
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0)
        return 0;
    std::uint16_t mask = 0;
    if (XModifierKeymap* map = XGetModifierMapping(display)) {
        // The map is eight rows of max_keypermod keycodes, one row per modifier. With four per
        // row, a match at index 17 lies in row 4 and gives 1 << 4 = 0x10, which is Mod2.
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[modifier * map->max_keypermod + k] == code)
                    mask = static_cast<std::uint16_t>(1u << modifier);
        XFreeModifiermap(map);
    }
    return mask;
}

// Both tables share their index with m_keys, so their order must stay the same.
constexpr KeySym kFunctionKeys[4] = {XK_F1, XK_F2, XK_F3, XK_F4};
constexpr const char* kFunctionKeyNames[4] = {"F1", "F2", "F3", "F4"};
} // namespace

X11HotKeys::X11HotKeys() = default;

X11HotKeys::~X11HotKeys() {
    Unregister();
}

std::vector<std::string> X11HotKeys::Register(std::function<void(int)> onHotKey) {
    // Must come before anything is overwritten: the old keycodes and modifier sets are what the
    // old grabs are released with.
    Unregister();
    m_onHotKey = std::move(onHotKey);
    std::vector<std::string> taken;
    const Native n = NativeConnection();
    if (!n.connection || !n.display) {
        for (const char* name : kFunctionKeyNames)
            taken.emplace_back(name);
        return taken;
    }
    // One press, one action: with detectable auto-repeat a held key sends presses without releases.
    const auto flags = xcb_xkb_per_client_flags(n.connection, XCB_XKB_ID_USE_CORE_KBD,
                                                XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                                XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
    free(xcb_xkb_per_client_flags_reply(n.connection, flags, nullptr));

    const std::uint16_t locks[] = {static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK),
                                   ModifierOf(n.display, XK_Num_Lock), ModifierOf(n.display, XK_Scroll_Lock)};
    // A grab matches the exact modifier state, so a key grabbed without modifiers alone would go
    // unheard while Num Lock is on. With Lock 0x02, Num Lock 0x10 and no Scroll Lock (0), the
    // eight combinations give 0, 0x02, 0x10 and 0x12, then the same four again, which are dropped.
    m_modifierSets.clear();
    for (unsigned combination = 0; combination < 8; ++combination) {
        std::uint16_t set = 0;
        for (unsigned bit = 0; bit < 3; ++bit)
            if (combination & (1u << bit))
                set |= locks[bit];
        bool seen = false;
        for (const std::uint16_t existing : m_modifierSets)
            seen = seen || existing == set;
        if (!seen)
            m_modifierSets.push_back(set);
    }
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        Key& key = m_keys[i];
        key = Key{};
        key.keycode = static_cast<std::uint8_t>(XKeysymToKeycode(n.display, kFunctionKeys[i]));
        bool ok = key.keycode != 0;
        // The grabs of a key are all sent before the first answer is awaited, which spares a round
        // trip for each modifier set.
        std::vector<xcb_void_cookie_t> cookies;
        for (const std::uint16_t modifiers : m_modifierSets)
            if (ok)
                cookies.push_back(xcb_grab_key_checked(n.connection, 1, n.root, modifiers, key.keycode,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        // A key another client holds fails with BadAccess; the toolkit would hide that error.
        for (const xcb_void_cookie_t cookie : cookies)
            if (xcb_generic_error_t* error = xcb_request_check(n.connection, cookie)) {
                ok = false;
                free(error);
            }
        key.grabbed = ok;
        // A key counts only when every set was grabbed; otherwise it would work or not depending
        // on the lock keys. Ungrabbing sets that were refused does no harm, since the server
        // releases only this client's grabs.
        if (!ok) {
            if (key.keycode != 0)
                for (const std::uint16_t modifiers : m_modifierSets)
                    xcb_ungrab_key(n.connection, key.keycode, n.root, modifiers);
            taken.emplace_back(kFunctionKeyNames[i]);
        }
    }
    xcb_flush(n.connection);
    if (!m_filtering) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filtering = true;
    }
    return taken;
}

void X11HotKeys::Unregister() {
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    m_filtering = false;
    const Native n = NativeConnection();
    if (n.connection)
        for (Key& key : m_keys) {
            if (key.grabbed)
                for (const std::uint16_t modifiers : m_modifierSets)
                    xcb_ungrab_key(n.connection, key.keycode, n.root, modifiers);
            key.grabbed = false;
        }
    if (n.connection)
        xcb_flush(n.connection);
}

bool X11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events that came through SendEvent; the lower seven hold the type.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release events share one layout in xcb, so this cast serves both.
    const auto* keyEvent = static_cast<const xcb_key_press_event_t*>(message);
    const bool onRoot = keyEvent->event == NativeConnection().root;
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        Key& key = m_keys[i];
        if (!key.grabbed || key.keycode != keyEvent->detail)
            continue;
        // A release ends the press wherever it goes: when the key's action gave one of our windows
        // the focus, the release arrives there instead of at the grab.
        if (type == XCB_KEY_RELEASE) {
            key.down = false;
            // After a release at time 5000, a press at 5000 is taken as a repeat and one at 5030
            // as a new press.
            key.releasedAt = keyEvent->time;
            return onRoot;
        }
        if (!onRoot)
            continue;
        // A repeat: the key is still down, or (without detectable auto-repeat) its release came at
        // the very time of this press.
        const bool repeat = key.down || (key.releasedAt != 0 && key.releasedAt == keyEvent->time);
        // Set before the callback runs, so that a callback which processes further events already
        // finds the key down.
        key.down = true;
        if (!repeat && m_onHotKey)
            m_onHotKey(static_cast<int>(i + 1));
        return true;
    }
    return false;
}
