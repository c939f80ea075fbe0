// The command line's paths on Windows: drive letters, both separators, UNC names; no descriptor
// names such as /dev/stdout (a command's output is "-").
#include "app/CommandLine.h"

#include <string>
#include <windows.h>

namespace {
std::wstring Wide(const std::string& utf8) {
    // This call only measures; the second fills a buffer of just that size. As the length is
    // passed in, no terminator is counted, and an empty text gives 0 and so an empty result.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr,
                        nullptr);
    return utf8;
}
} // namespace

std::string AbsoluteFile(const std::string& file) {
    if (file.empty())
        return file;
    const std::wstring given = Wide(file);
    std::wstring full(32768, L'\0');
    const DWORD n = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // On success n leaves out the terminator and is below the buffer's size; a path too long for
    // it gives the size needed instead. In both failures the name goes back as given.
    if (n == 0 || n >= full.size())
        return file;
    full.resize(n);
    return Utf8(full);
}

bool NamesOwnDescriptor(const std::string&) {
    return false;
}

std::string FileForHolder(CommandKind kind, const std::string& file) {
    // Tested first, since AbsoluteFile would make "-" a file in the working folder.
    if (kind == CommandKind::Export && file == "-")
        return file;
    return AbsoluteFile(file);
}
