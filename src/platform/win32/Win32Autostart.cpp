/*
 * Starts the program at sign-in through one value in the user's Run key. Enable stores the text
 * that Command builds, and IsEnabledFor compares the stored value with a freshly built one, so
 * both must go through Command to agree. Disable judges its success by reading the value back.
 */
#include "platform/win32/Win32Autostart.h"

#include "platform/win32/Win32Text.h"

#include <algorithm>

#include <windows.h>

namespace {
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::optional<std::wstring> ReadValue(const std::wstring& name) {
    // The first call asks only for the size in bytes, the second fetches the text. A value of
    // another type than REG_SZ fails like a missing one.
    DWORD type = 0, size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_REG_SZ, &type, nullptr, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_REG_SZ, &type, value.data(), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    value.resize(wcsnlen(value.c_str(), value.size()));
    return value;
}
} // namespace

// C:/Apps/p.exe becomes "C:\Apps\p.exe", quotes included.
std::string Win32Autostart::Command(const std::string& executablePath) {
    std::string path = executablePath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return "\"" + path + "\"";
}

bool Win32Autostart::Enable(const std::string& name, const std::string& executablePath) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const std::wstring value = WideFromUtf8(Command(executablePath));
    // The size is in bytes and must include the terminator.
    const LONG status = RegSetValueExW(key, WideFromUtf8(name).c_str(), 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

bool Win32Autostart::Disable(const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, WideFromUtf8(name).c_str());
        RegCloseKey(key);
    }
    // A value that was never there counts as disabled.
    return !ReadValue(WideFromUtf8(name));
}

bool Win32Autostart::IsEnabledFor(const std::string& name, const std::string& executablePath) const {
    const std::optional<std::wstring> value = ReadValue(WideFromUtf8(name));
    // The comparison ignores case, as Windows paths do.
    return value && CompareStringOrdinal(value->c_str(), -1, WideFromUtf8(Command(executablePath)).c_str(),
                                         -1, TRUE) == CSTR_EQUAL;
}

std::string Win32Autostart::Location(const std::string& name) const {
    return "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\" + name;
}

// The Run value starts any path Windows can name: in quotes, blanks and backslashes are plain.
bool Win32Autostart::CanStart(const std::string& executablePath) const {
    // A quote would end the quoted command early. The cast keeps UTF-8 bytes from 0x80 up from
    // turning negative and passing for control characters.
    return !executablePath.empty() && std::none_of(executablePath.begin(), executablePath.end(), [](char c) {
        return c == '"' || static_cast<unsigned char>(c) < 0x20;
    });
}
