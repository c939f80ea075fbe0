/*
 * Moves and clicks the mouse by sending SendInput events in absolute coordinates of the virtual
 * desktop. MoveTo brings the target inside the desktop and remembers it in m_last, and Press and
 * Release send their button event at that remembered position. MoveTo therefore has to come before
 * the first Press. WaitUntilDelivered belongs after Release, as it polls until the button reads
 * up.
 */
#include "platform/win32/Win32Pointer.h"

#include <thread>
#include <windows.h>

namespace {
struct VirtualDesktop {
    int left, top, width, height;
};

// Left and top are negative when a monitor lies left of or above the primary one. The sizes are at
// least 1 because AbsoluteMove divides by them.
VirtualDesktop Desktop() {
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            std::max(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1),
            std::max(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1)};
}

// SendInput's absolute coordinates: 0 to 65535 across the virtual desktop, the centre of each pixel.
INPUT AbsoluteMove(ScreenPoint point) {
    const VirtualDesktop desktop = Desktop();
    const ScreenPoint on =
        ClampToScreen({point.x - desktop.left, point.y - desktop.top}, desktop.width, desktop.height);
    INPUT input{};
    input.type = INPUT_MOUSE;
    // The added half pixel keeps rounding from landing one pixel short: at width 1920, x = 1 gives
    // 51, which maps back to 1.49, pixel 1, while without it 34 would map back to 0.996, pixel 0.
    // The LL keeps the product from overflowing 32 bits from x = 32768 on.
    input.mi.dx = static_cast<LONG>((on.x * 65536LL + 32768) / desktop.width);
    input.mi.dy = static_cast<LONG>((on.y * 65536LL + 32768) / desktop.height);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    return input;
}

int ButtonKey(PointerButton button) {
    return button == PointerButton::Left ? VK_LBUTTON : VK_RBUTTON;
}
} // namespace

bool Win32Pointer::Position(ScreenPoint& out) {
    POINT point{};
    if (!GetCursorPos(&point))
        return false;
    out = {point.x, point.y};
    return true;
}

bool Win32Pointer::WindowAt(ScreenPoint point) {
    return WindowFromPoint(POINT{point.x, point.y}) != nullptr;
}

bool Win32Pointer::MoveTo(ScreenPoint point) {
    const VirtualDesktop desktop = Desktop();
    const ScreenPoint on =
        ClampToScreen({point.x - desktop.left, point.y - desktop.top}, desktop.width, desktop.height);
    // Kept in screen coordinates, since AbsoluteMove subtracts the origin again: with left =
    // -1920, x = -100 becomes 1820 and is stored as -100. It is set even if SendInput then fails.
    m_last = {on.x + desktop.left, on.y + desktop.top};
    INPUT input = AbsoluteMove(point);
    return SendInput(1, &input, sizeof(INPUT)) == 1;
}

bool Win32Pointer::SendButton(PointerButton button, bool down) {
    INPUT input = AbsoluteMove(m_last);
    if (button == PointerButton::Left)
        input.mi.dwFlags |= down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    else
        input.mi.dwFlags |= down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
    // A count of 1 says that the event was queued, not that a window has received it.
    return SendInput(1, &input, sizeof(INPUT)) == 1;
}

bool Win32Pointer::Press(PointerButton button) {
    return SendButton(button, true);
}

bool Win32Pointer::Release(PointerButton button) {
    return SendButton(button, false);
}

bool Win32Pointer::WaitUntilDelivered(PointerButton button) {
    // The system's view of the button follows the input queue: once it reads up again, the release
    // has been taken from SendInput's queue and handed on.
    const auto deadline = std::chrono::steady_clock::now() + kDeliveryBound;
    for (;;) {
        // The high bit means the button is down now; the other bits are masked out. The state is
        // read before the deadline is checked, so a button already up returns true without
        // sleeping.
        if ((GetAsyncKeyState(ButtonKey(button)) & 0x8000) == 0)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
