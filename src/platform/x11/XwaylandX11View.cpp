/*
 * Asks an X server, over a connection held for the object's lifetime, which window lies at a point
 * and where the pointer is with which buttons down.
 */
#include "platform/x11/XwaylandX11View.h"

#include <X11/Xlib.h>
#include <cstdlib>

std::unique_ptr<XwaylandX11View> XwaylandX11View::Create() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    Display* display = XOpenDisplay(name);
    if (!display)
        return nullptr;
    return std::unique_ptr<XwaylandX11View>(new XwaylandX11View(display));
}

XwaylandX11View::~XwaylandX11View() {
    XCloseDisplay(m_display);
}

// Translating from root to root leaves the point as it is; the call is made for its child result,
// the root's direct child at that point, or 0 where there is none.
unsigned long XwaylandX11View::WindowAt(ScreenPoint point) {
    const Window root = DefaultRootWindow(m_display);
    Window child = 0;
    int x = 0, y = 0;
    return XTranslateCoordinates(m_display, root, root, point.x, point.y, &x, &y, &child) ? child : 0;
}

bool XwaylandX11View::Read(PointerState& out) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned state = 0;
    // False means the pointer is on another screen; out is then left untouched.
    if (!XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &winX, &winY,
                       &state))
        return false;
    // Xwayland puts the pointer on its root while the compositor has it on a native window.
    out.inWindow = child != 0;
    out.at = {rootX, rootY};
    out.left = (state & Button1Mask) != 0;
    out.right = (state & Button3Mask) != 0;
    return true;
}
