// The process's own services on Windows, declared beside their POSIX twins: the executable's path,
// the immediate end, and the end of the session as the exit path.
#include "platform/ExecutableFile.h"
#include "platform/posix/EndProcess.h"
#include "platform/posix/TerminationSignals.h"
#include "platform/win32/Win32Text.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <cstdio>
#include <windows.h>

std::string ExecutableFile() {
    static const std::string path = [] {
        std::wstring buffer(MAX_PATH, L'\0');
        for (;;) {
            const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
            if (n == 0)
                return std::string();
            if (n < buffer.size()) {
                buffer.resize(n);
                // With "/" as the toolkit writes paths; the system takes both.
                std::replace(buffer.begin(), buffer.end(), L'\\', L'/');
                return Utf8FromWide(buffer);
            }
            buffer.resize(buffer.size() * 2);
        }
    }();
    return path;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    // "C:\" stays the root of its drive.
    if (slash == 2 && path.size() > 1 && path[1] == ':')
        return path.substr(0, 3);
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

void EndProcess(int exitCode) {
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(exitCode));
}

namespace {
std::function<void()> g_onTerminate;

// Log-off and shutdown reach every top-level window as WM_ENDSESSION: the program ends through its
// exit path before the system ends it.
class EndSessionFilter final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_ENDSESSION && msg->wParam && g_onTerminate && !m_done) {
            m_done = true;
            g_onTerminate();
        }
        return false;
    }

private:
    bool m_done = false;
};

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    // Another thread: the exit path runs on the main one.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (g_onTerminate)
                g_onTerminate();
        },
        Qt::QueuedConnection);
    return TRUE;
}
} // namespace

bool HandleTerminationSignals(std::function<void()> onTerminate) {
    if (g_onTerminate)
        return false;
    g_onTerminate = std::move(onTerminate);
    QCoreApplication::instance()->installNativeEventFilter(new EndSessionFilter);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    return true;
}
