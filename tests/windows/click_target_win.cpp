// A plain Windows program for the end-to-end test under Wine: one window at a given place that writes
// every left and right press and release it receives, with the screen position, to a file.
//   click_target_win X Y WIDTH HEIGHT LOGFILE
// Writes "ready" once the window is shown, then lines "press|release left|right X Y MILLISECONDS".
#include <cstdio>
#include <cstdlib>
#include <windows.h>

namespace {
FILE* g_log = nullptr;

void Log(const char* what, const char* button, HWND window, LPARAM lParam) {
    POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ClientToScreen(window, &point);
    std::fprintf(g_log, "%s %s %ld %ld %lu\n", what, button, point.x, point.y, GetTickCount());
    std::fflush(g_log);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
        Log("press", "left", window, lParam);
        return 0;
    case WM_LBUTTONUP:
        Log("release", "left", window, lParam);
        return 0;
    case WM_RBUTTONDOWN:
        Log("press", "right", window, lParam);
        return 0;
    case WM_RBUTTONUP:
        Log("release", "right", window, lParam);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: click_target_win X Y WIDTH HEIGHT LOGFILE\n");
        return 2;
    }
    g_log = std::fopen(argv[5], "w");
    if (!g_log)
        return 1;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = CreateSolidBrush(RGB(0x33, 0x66, 0xAA));
    windowClass.lpszClassName = L"PointrelClickTarget";
    RegisterClassW(&windowClass);
    // A popup: no frame, so its client area stands exactly where asked.
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"click_target", WS_POPUP | WS_VISIBLE,
                                  std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]),
                                  std::atoi(argv[4]), nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window)
        return 1;
    SetForegroundWindow(window);
    std::fprintf(g_log, "ready\n");
    std::fflush(g_log);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
