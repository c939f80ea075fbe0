/*
 * Adds or removes the skip-taskbar and skip-pager states of a window known by its X id. Both
 * public calls end in SetSkipStates, which opens a display connection for that one call and
 * chooses the way by whether the window is mapped. True means the display could be opened, not
 * that a window manager complied.
 */
#include "platform/x11/X11DesktopWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <vector>

namespace {
constexpr const char* kSkipStates[] = {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};

// An unmapped window's _NET_WM_STATE is the client's to write: the skip states added or removed,
// whatever other states the toolkit has set kept.
void WriteSkipStates(Display* display, Window window, bool skip) {
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    std::vector<Atom> atoms;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        // Xlib hands out 32-bit property items as longs, the size of an Atom, hence the cast.
        // Without the property the list starts empty.
        const Atom* existing = reinterpret_cast<const Atom*>(data);
        atoms.assign(existing, existing + count);
        XFree(data);
    }
    for (const char* name : kSkipStates) {
        const Atom atom = XInternAtom(display, name, False);
        const auto at = std::find(atoms.begin(), atoms.end(), atom);
        // Adding a state already there or removing an absent one changes nothing, so repeated
        // calls leave no duplicates.
        if (skip && at == atoms.end())
            atoms.push_back(atom);
        else if (!skip && at != atoms.end())
            atoms.erase(at);
    }
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

// A mapped window's states belong to the window manager: they are asked for, as the hints prescribe.
void RequestSkipStates(Display* display, Window window, bool skip) {
    // One message per state; the zeroed event leaves data.l[2], the place for a second state,
    // empty.
    for (const char* name : kSkipStates) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = skip ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
        event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, name, False));
        event.xclient.data.l[3] = 1; // from a normal application
        // Sent to the root window with these masks because the window manager listens there; the
        // window's own client is not the one to act.
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
}

bool SetSkipStates(std::uintptr_t nativeWindowId, bool skip) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window window = static_cast<Window>(nativeWindowId);
    XWindowAttributes attributes{};
    // A window whose attributes cannot be read takes the unmapped path.
    const bool mapped =
        XGetWindowAttributes(display, window, &attributes) && attributes.map_state != IsUnmapped;
    if (mapped)
        RequestSkipStates(display, window, skip);
    else
        WriteSkipStates(display, window, skip);
    // Waits until the server has processed the requests before the connection closes.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}
} // namespace

bool X11DesktopWindow::KeepOffTaskbar(std::uintptr_t nativeWindowId) {
    return SetSkipStates(nativeWindowId, true);
}

bool X11DesktopWindow::SetOnTaskbar(std::uintptr_t nativeWindowId, bool onTaskbar) {
    // Inverted: being on the taskbar means the skip states are absent.
    return SetSkipStates(nativeWindowId, !onTaskbar);
}
