/*
 * Connects whichever of stdout and stderr has no usable handle to the parent's console and
 * switches that console's output to UTF-8.
 */
#include "platform/win32/Win32Console.h"

#include <cstdio>
#include <windows.h>

namespace {
bool Usable(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}
} // namespace

void AttachParentConsole() {
    const bool out = Usable(STD_OUTPUT_HANDLE);
    const bool err = Usable(STD_ERROR_HANDLE);
    if (out && err)
        return;
    // Fails when the parent has no console; the streams then stay as they are.
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!out)
        (void)std::freopen("CONOUT$", "w", stdout);
    if (!err)
        (void)std::freopen("CONOUT$", "w", stderr);
    SetConsoleOutputCP(CP_UTF8);
}
