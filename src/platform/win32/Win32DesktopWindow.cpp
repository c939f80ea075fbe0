/*
 * Moves a window on or off the taskbar by swapping two extended style bits, then has Windows apply
 * the changed frame; a handle that names no window is refused.
 */
#include "platform/win32/Win32DesktopWindow.h"

#include <windows.h>

bool Win32DesktopWindow::KeepOffTaskbar(std::uintptr_t nativeWindowId) {
    return SetOnTaskbar(nativeWindowId, false);
}

bool Win32DesktopWindow::SetOnTaskbar(std::uintptr_t nativeWindowId, bool onTaskbar) {
    HWND window = reinterpret_cast<HWND>(nativeWindowId);
    if (!IsWindow(window))
        return false;
    LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    // One bit is set and the other cleared, so the two never contradict each other.
    style = onTaskbar ? ((style | WS_EX_APPWINDOW) & ~WS_EX_TOOLWINDOW)
                      : ((style | WS_EX_TOOLWINDOW) & ~WS_EX_APPWINDOW);
    SetWindowLongPtrW(window, GWL_EXSTYLE, style);
    // The taskbar reads the style again when the frame changes.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return true;
}
