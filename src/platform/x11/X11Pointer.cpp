#include "platform/x11/X11Pointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

std::unique_ptr<X11Pointer> X11Pointer::Create() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    // Synthesised events must not wait behind another client's server grab.
    XTestGrabControl(display, True);
    return std::unique_ptr<X11Pointer>(new X11Pointer(display));
}

X11Pointer::X11Pointer(Display* display) : m_display(display) {}

X11Pointer::~X11Pointer() {
    XCloseDisplay(m_display);
}

bool X11Pointer::Position(ScreenPoint& out) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    const bool sameScreen = XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX,
                                          &rootY, &winX, &winY, &mask);
    out = {rootX, rootY};
    return sameScreen;
}

bool X11Pointer::WindowAt(ScreenPoint point) {
    // On X the root window lies under every point of the screen.
    const int screen = DefaultScreen(m_display);
    return point.x >= 0 && point.y >= 0 && point.x < DisplayWidth(m_display, screen) &&
           point.y < DisplayHeight(m_display, screen);
}

bool X11Pointer::MoveTo(ScreenPoint point) {
    return XTestFakeMotionEvent(m_display, DefaultScreen(m_display), point.x, point.y, CurrentTime) != 0;
}

bool X11Pointer::Press(PointerButton button) {
    return XTestFakeButtonEvent(m_display, button == PointerButton::Left ? 1 : 3, True, CurrentTime) != 0;
}

bool X11Pointer::Release(PointerButton button) {
    return XTestFakeButtonEvent(m_display, button == PointerButton::Left ? 1 : 3, False, CurrentTime) != 0;
}

void X11Pointer::Flush() {
    XFlush(m_display);
}
