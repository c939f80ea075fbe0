#pragma once

#include "platform/HotKeys.h"

#include <QAbstractNativeEventFilter>

struct HWND__;

// F1 to F4 by RegisterHotKey on a hidden message-only window of this program: the system hands them
// over whatever window has the focus, and a modal box of this program does not swallow them since the
// window is none of its boxes. A held key repeats no hot key (MOD_NOREPEAT).
class Win32HotKeys final : public IHotKeys, private QAbstractNativeEventFilter {
public:
    Win32HotKeys();
    ~Win32HotKeys() override;
    Win32HotKeys(const Win32HotKeys&) = delete;
    Win32HotKeys& operator=(const Win32HotKeys&) = delete;

    std::vector<std::string> Register(std::function<void(int functionKey)> onHotKey) override;
    void Unregister() override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    HWND__* m_window = nullptr;
    std::function<void(int)> m_onHotKey;
    bool m_registered[4] = {false, false, false, false};
};
