#include "platform/x11/X11Pointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <thread>

namespace {
unsigned ButtonNumber(PointerButton button) {
    return button == PointerButton::Left ? 1 : 3;
}
unsigned ButtonMask(PointerButton button) {
    return button == PointerButton::Left ? Button1Mask : Button3Mask;
}
// The screen size is read again after this long, so that a change of monitors is followed.
constexpr auto kScreenSizeLife = std::chrono::seconds(1);
} // namespace

std::unique_ptr<X11Pointer> X11Pointer::Create(Failure* failure) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        if (failure)
            *failure = Failure::NoDisplay;
        return nullptr;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        if (failure)
            *failure = Failure::NoXTest;
        return nullptr;
    }
    // Synthesised events must not wait behind another client's server grab.
    XTestGrabControl(display, True);
    return std::unique_ptr<X11Pointer>(new X11Pointer(display));
}

X11Pointer::X11Pointer(Display* display) : m_display(display) {
    RefreshScreenSize();
}

X11Pointer::~X11Pointer() {
    XCloseDisplay(m_display);
}

void X11Pointer::RefreshScreenSize() {
    // The root window's own geometry: Xlib's cached screen size does not follow a change of monitors.
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (XGetGeometry(m_display, DefaultRootWindow(m_display), &root, &x, &y, &width, &height, &border,
                     &depth)) {
        m_width = static_cast<int>(width);
        m_height = static_cast<int>(height);
    }
    m_sizeRead = std::chrono::steady_clock::now();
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
    if (std::chrono::steady_clock::now() - m_sizeRead > kScreenSizeLife)
        RefreshScreenSize();
    return point.x >= 0 && point.y >= 0 && point.x < m_width && point.y < m_height;
}

bool X11Pointer::MoveTo(ScreenPoint point) {
    if (std::chrono::steady_clock::now() - m_sizeRead > kScreenSizeLife)
        RefreshScreenSize();
    // The protocol carries 16-bit coordinates: an unclamped 65636 would arrive as 100.
    const ScreenPoint onScreen = ClampToScreen(point, m_width, m_height);
    return XTestFakeMotionEvent(m_display, DefaultScreen(m_display), onScreen.x, onScreen.y, CurrentTime) !=
           0;
}

bool X11Pointer::Press(PointerButton button) {
    return XTestFakeButtonEvent(m_display, ButtonNumber(button), True, CurrentTime) != 0;
}

bool X11Pointer::Release(PointerButton button) {
    return XTestFakeButtonEvent(m_display, ButtonNumber(button), False, CurrentTime) != 0;
}

// A window manager with click-to-focus holds every press on a managed window in a synchronous
// grab, focuses the window, and only then replays the press to it. Until the replay the server
// queues our events, so a move sent right after a click can overtake the release: the click is
// lost or lands on the next step's window. A fixed pause is not enough on a busy machine. The
// server's button state is the reliable sign: it shows our button up only once the queued press
// and release have been processed, that is, delivered. So after each click we ask for that state
// (one round trip when no window manager holds anything) and poll, briefly sleeping to leave the
// window manager the processor, until the button is up or the bound runs out.
//
// A button that someone holds down by hand stays down whatever we do; waiting for it at every
// click would only slow the pass. When the last wait found our button still down, the next click
// skips the wait until the button is seen up again.
bool X11Pointer::WaitUntilDelivered(PointerButton button) {
    const unsigned mask = ButtonMask(button);
    const auto deadline = std::chrono::steady_clock::now() + kDeliveryBound;
    const bool heldByHand = (m_heldButtons & mask) != 0;
    for (;;) {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned state = 0;
        // XQueryPointer is a round trip: the server has our events when it answers.
        XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &winX, &winY,
                      &state);
        m_heldButtons = state & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
        if ((state & mask) == 0)
            return true;
        if (heldByHand || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
