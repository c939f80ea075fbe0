/*
 * Registers F1 to F4 as system-wide hot keys and passes their presses to one callback. WM_HOTKEY
 * arrives at the message-only window, and the application's native event filter picks it out
 * there, so the QCoreApplication must exist before this object.
 */
#include "platform/win32/Win32HotKeys.h"

#include <QCoreApplication>
#include <windows.h>

namespace {
constexpr int kFirstId = 0x5031; // one id per key, F1 at the first
}

Win32HotKeys::Win32HotKeys() {
    m_window = CreateWindowExW(0, L"STATIC", L"PointrelHotKeys", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

Win32HotKeys::~Win32HotKeys() {
    // The keys belong to the window, so they are released before it is destroyed.
    Unregister();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (m_window)
        DestroyWindow(m_window);
}

std::vector<std::string> Win32HotKeys::Register(std::function<void(int)> onHotKey) {
    Unregister();
    m_onHotKey = std::move(onHotKey);
    // Holds the names of the keys that could not be had, such as F2 when another program owns it.
    std::vector<std::string> taken;
    for (int key = 1; key <= 4; ++key) {
        m_registered[key - 1] =
            m_window && RegisterHotKey(m_window, kFirstId + key - 1, MOD_NOREPEAT, VK_F1 + key - 1) != 0;
        if (!m_registered[key - 1])
            taken.push_back(std::string(1, 'F').append(std::to_string(key)));
    }
    return taken;
}

void Win32HotKeys::Unregister() {
    for (int key = 1; key <= 4; ++key)
        if (m_registered[key - 1]) {
            UnregisterHotKey(m_window, kFirstId + key - 1);
            m_registered[key - 1] = false;
        }
}

bool Win32HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "windows_generic_MSG")
        return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->hwnd != m_window || msg->message != WM_HOTKEY)
        return false;
    // Undoes the numbering used by Register: id 0x5033 gives key 3, F3.
    const int key = static_cast<int>(msg->wParam) - kFirstId + 1;
    if (key >= 1 && key <= 4 && m_registered[key - 1] && m_onHotKey)
        m_onHotKey(key);
    return true;
}
