#include "storage/ListFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

namespace {
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

// The system's reason for the last failure, in the system's words (UTF-8).
std::string Reason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = "error " + std::to_string(error);
    if (n > 0 && text) {
        std::wstring wide(text, n);
        while (!wide.empty() &&
               (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' || wide.back() == L'.'))
            wide.pop_back();
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                             0, nullptr, nullptr);
        reason.assign(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), reason.data(), size,
                            nullptr, nullptr);
    }
    if (text)
        LocalFree(text);
    return reason;
}

ListFileWrite Failed(DWORD error) {
    return {ListFileWrite::Outcome::Failed, Reason(error)};
}

bool WriteAll(HANDLE file, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr))
            return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    return true;
}
} // namespace

bool WriteAllTo(int fd, const std::string& bytes, std::string& reason) {
    // The list's bytes as they are: a descriptor in text mode would write each "\n" as "\r\n".
    ::_setmode(fd, _O_BINARY);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const int n = ::_write(fd, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
        if (n <= 0) {
            reason = std::strerror(n == 0 ? EIO : errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

ListFileWrite ReplaceListFile(const std::string& file,
                              const std::function<bool(std::string& bytes)>& produce) {
    const std::wstring name = Wide(file);
    std::wstring target = name;
    // What stands at the name, opened for nothing: only a file on a disk is replaced (no pipe, no
    // device such as NUL, no folder).
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {ListFileWrite::Outcome::NotPlainFile, {}};
    const HANDLE probe = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(probe);
        if (type != FILE_TYPE_DISK) {
            CloseHandle(probe);
            return {ListFileWrite::Outcome::NotPlainFile, {}};
        }
        // Through a link: the file it names is replaced, and the link stays.
        std::wstring real(32768, L'\0');
        const DWORD n = GetFinalPathNameByHandleW(probe, real.data(), static_cast<DWORD>(real.size()), 0);
        if (n > 0 && n < real.size()) {
            real.resize(n);
            target = real;
        }
        CloseHandle(probe);
    } else if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        return error == ERROR_PIPE_BUSY ? ListFileWrite{ListFileWrite::Outcome::NotPlainFile, {}}
                                        : Failed(error);
    }
    std::string bytes;
    if (!produce(bytes))
        return {ListFileWrite::Outcome::Abandoned, {}};

    // Written beside the target, then moved into its place once it is whole on the disk.
    // Exports run in threads of their own: two at once from this process get names of their own.
    static std::atomic<unsigned> written{0};
    const std::wstring temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                                   std::to_wstring(GetTickCount64()) + L"." + std::to_wstring(++written) +
                                   L".tmp";
    const HANDLE out =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return Failed(GetLastError());
    DWORD error = 0;
    if (!WriteAll(out, bytes) || !FlushFileBuffers(out))
        error = GetLastError();
    CloseHandle(out);
    if (error == 0 &&
        !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error != 0) {
        DeleteFileW(temporary.c_str());
        return Failed(error);
    }
    return {};
}

ListFileRead ReadListFile(const std::string& file, std::size_t limit, std::string& bytes) {
    const std::wstring name = Wide(file);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ListFileRead::NotRegular;
    // A pipe is opened at once or not at all; what was opened is then looked at and read.
    const HANDLE in = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_PIPE_BUSY ? ListFileRead::NotRegular : ListFileRead::Unreadable;
    LARGE_INTEGER size{};
    if (GetFileType(in) != FILE_TYPE_DISK) {
        CloseHandle(in);
        return ListFileRead::NotRegular;
    }
    if (!GetFileSizeEx(in, &size)) {
        CloseHandle(in);
        return ListFileRead::Unreadable;
    }
    if (static_cast<unsigned long long>(size.QuadPart) > limit) {
        CloseHandle(in);
        return ListFileRead::TooLarge;
    }
    bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() >= limit + 1)
                break;
            bytes.resize(std::min(std::max<std::size_t>(bytes.size() * 2, 4096), limit + 1));
        }
        DWORD n = 0;
        if (!ReadFile(in, bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &n, nullptr)) {
            CloseHandle(in);
            return ListFileRead::Unreadable;
        }
        if (n == 0)
            break;
        got += n;
    }
    CloseHandle(in);
    bytes.resize(got);
    return bytes.size() > limit ? ListFileRead::TooLarge : ListFileRead::Ok;
}
