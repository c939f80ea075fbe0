// The sort key on Windows: the system's own GB18030 conversion (code page 54936), or GBK (936) where
// the system lacks it (Wine 8), which orders every character both have the same way.
#include "rules/StepRules.h"

#include <algorithm>
#include <windows.h>

std::string CodePageSortKey(std::string_view utf8) {
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(utf8);
    const int size = static_cast<int>(utf8.size());
    const int wideSize = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    // Not UTF-8: the bytes as they are.
    if (wideSize <= 0)
        return std::string(utf8);
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), wideSize);
    static const UINT codePage = IsValidCodePage(54936) ? 54936 : 936;
    const int n = WideCharToMultiByte(codePage, 0, wide.data(), wideSize, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string(utf8);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), wideSize, out.data(), n, nullptr, nullptr);
    return out;
}
