#include "platform/x11/X11DesktopWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <vector>

bool X11DesktopWindow::KeepOffTaskbar(std::uintptr_t nativeWindowId) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window window = static_cast<Window>(nativeWindowId);
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    std::vector<Atom> atoms;
    // Keep whatever states the toolkit has set already.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        const Atom* existing = reinterpret_cast<const Atom*>(data);
        atoms.assign(existing, existing + count);
        XFree(data);
    }
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const Atom atom = XInternAtom(display, name, False);
        bool present = false;
        for (const Atom a : atoms)
            present = present || a == atom;
        if (!present)
            atoms.push_back(atom);
    }
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

bool X11DesktopWindow::SetOnTaskbar(std::uintptr_t nativeWindowId, bool onTaskbar) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window window = static_cast<Window>(nativeWindowId);
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = onTaskbar ? 0 : 1; // _NET_WM_STATE_REMOVE or _ADD
        event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, name, False));
        event.xclient.data.l[3] = 1; // from a normal application
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}
