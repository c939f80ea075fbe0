#include "platform/win32/Win32InstanceGuard.h"

#include "platform/win32/Win32Text.h"
#include "rules/Texts.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <windows.h>
// After windows.h.
#include <sddl.h>

using Clock = std::chrono::steady_clock;

struct Win32InstanceGuard::Shared {
    std::mutex mutex;
    bool alive = true;
    std::function<void(const std::string&, HolderReply)> onRequest;
};

namespace {
std::wstring AccountSid() {
    static const std::wstring sid = [] {
        HANDLE token = nullptr;
        std::wstring text = L"S-unknown";
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return text;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::string buffer(size, '\0');
        if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            LPWSTR string = nullptr;
            if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &string)) {
                text = string;
                LocalFree(string);
            }
        }
        CloseHandle(token);
        return text;
    }();
    return sid;
}

// The file's one name: links resolved where the file can be opened, the full path otherwise, in one
// case (the file system ignores case).
std::wstring RealPath(const std::string& dataFile) {
    const std::wstring given = WideFromUtf8(dataFile);
    std::wstring path;
    const HANDLE file = CreateFileW(given.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        path.resize(32768);
        const DWORD n = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                  FILE_NAME_NORMALIZED);
        path.resize(n > 0 && n < path.size() ? n : 0);
        CloseHandle(file);
    }
    if (path.empty()) {
        path.resize(32768);
        const DWORD n =
            GetFullPathNameW(given.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
        path.resize(n > 0 && n < path.size() ? n : 0);
        if (path.empty())
            path = given;
    }
    if (path.rfind(L"\\\\?\\", 0) == 0)
        path.erase(0, 4);
    CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

bool PlainFile(const std::string& dataFile) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(dataFile).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool HeldNow(const std::string& guardName) {
    const HANDLE mutex =
        OpenMutexW(SYNCHRONIZE, FALSE, WideFromUtf8(std::string("Global\\").append(guardName)).c_str());
    if (!mutex)
        return GetLastError() == ERROR_ACCESS_DENIED;
    CloseHandle(mutex);
    return true;
}

std::wstring PipeName(const std::string& guardName) {
    return WideFromUtf8(std::string("\\\\.\\pipe\\").append(guardName));
}

bool WriteAll(HANDLE pipe, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(pipe, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                       nullptr) ||
            written == 0)
            return false;
        done += written;
    }
    return true;
}

bool ReadExactly(HANDLE pipe, char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        DWORD got = 0;
        if (!ReadFile(pipe, out + done, static_cast<DWORD>(size - done), &got, nullptr) || got == 0)
            return false;
        done += got;
    }
    return true;
}

std::string Length(std::size_t size) {
    const auto n = static_cast<std::uint32_t>(size);
    return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
            static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
}

std::uint32_t LengthOf(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

struct Pending {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<HolderAnswer> answer;
};

// One peer on its own thread: its request to the main thread, keep-alive bytes until the answer.
void Serve(HANDLE pipe, std::shared_ptr<Win32InstanceGuard::Shared> shared) {
    char length[4];
    std::string request;
    if (ReadExactly(pipe, length, sizeof(length)) && LengthOf(length) <= Win32InstanceGuard::kRequestLimit) {
        request.resize(LengthOf(length));
        if (ReadExactly(pipe, request.data(), request.size())) {
            auto pending = std::make_shared<Pending>();
            HolderReply reply = [pending](const HolderAnswer& answer) {
                const std::lock_guard lock(pending->mutex);
                if (!pending->answer)
                    pending->answer = answer;
                pending->answered.notify_all();
            };
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [shared, request, reply] {
                    std::function<void(const std::string&, HolderReply)> onRequest;
                    {
                        const std::lock_guard lock(shared->mutex);
                        if (shared->alive)
                            onRequest = shared->onRequest;
                    }
                    if (onRequest)
                        onRequest(request, reply);
                    else
                        reply({true, 1, std::string(Texts::kCommandNoAnswer)});
                },
                Qt::QueuedConnection);
            std::unique_lock lock(pending->mutex);
            const Clock::time_point limit =
                Clock::now() + std::chrono::milliseconds(Win32InstanceGuard::kAnswerLimitMs);
            bool peerThere = true;
            while (!pending->answer && peerThere && Clock::now() < limit) {
                if (!pending->answered.wait_for(lock, std::chrono::seconds(1),
                                                [&] { return pending->answer.has_value(); })) {
                    lock.unlock();
                    peerThere = WriteAll(pipe, std::string(1, Win32InstanceGuard::kKeepAlive));
                    lock.lock();
                }
            }
            if (pending->answer) {
                const std::string body =
                    std::to_string(pending->answer->exitCode) + "\n" + pending->answer->message;
                lock.unlock();
                if (WriteAll(pipe, std::string(1, 'A').append(Length(body.size())).append(body)))
                    FlushFileBuffers(pipe);
            }
        }
    }
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
}

void Listen(std::wstring pipeName, std::shared_ptr<Win32InstanceGuard::Shared> shared) {
    // Only this account: the access list names its SID alone.
    const std::wstring sddl = L"D:P(A;;GA;;;" + AccountSid() + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    bool first = true;
    for (;;) {
        const HANDLE pipe = CreateNamedPipeW(
            pipeName.c_str(), PIPE_ACCESS_DUPLEX | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
            PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, &attributes);
        if (pipe == INVALID_HANDLE_VALUE)
            break; // the name is somebody else's: no channel
        first = false;
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
            CloseHandle(pipe);
            continue;
        }
        std::thread(Serve, pipe, shared).detach();
    }
    LocalFree(descriptor);
}
} // namespace

Win32InstanceGuard::Win32InstanceGuard() : m_shared(std::make_shared<Shared>()) {}

Win32InstanceGuard::~Win32InstanceGuard() {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->alive = false;
    m_shared->onRequest = nullptr;
    if (m_mutex)
        CloseHandle(m_mutex);
}

std::string Win32InstanceGuard::GuardName(const std::string& name, const std::string& dataFile) {
    const std::wstring path = RealPath(dataFile);
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const wchar_t c : path) {
        hash = (hash ^ static_cast<std::uint16_t>(c)) * 0x100000001b3ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(hash));
    std::string guardName = name;
    guardName.append(1, '-').append(Utf8FromWide(AccountSid())).append(1, '-').append(hex);
    return guardName;
}

GuardOutcome Win32InstanceGuard::Acquire(const std::string& name, const std::string& dataFile) {
    using State = GuardOutcome::State;
    if (m_mutex)
        return {State::Acquired, dataFile};
    // No file, no database: the program ends at its database check.
    if (!PlainFile(dataFile))
        return {State::Acquired, dataFile};
    const std::string guardName = GuardName(name, dataFile);
    const HANDLE mutex =
        CreateMutexW(nullptr, FALSE, WideFromUtf8(std::string("Global\\").append(guardName)).c_str());
    if (!mutex)
        return {GetLastError() == ERROR_ACCESS_DENIED ? State::HeldElsewhere : State::Unusable, dataFile};
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return {State::HeldElsewhere, dataFile};
    }
    m_mutex = mutex;
    m_guardName = guardName;
    return {State::Acquired, dataFile};
}

void Win32InstanceGuard::ListenForRequests(std::function<void(const std::string&, HolderReply)> onRequest) {
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->onRequest = std::move(onRequest);
    }
    if (!m_mutex)
        return;
    std::thread(Listen, PipeName(m_guardName), m_shared).detach();
}

HolderAnswer Win32InstanceGuard::AskHolder(const std::string& name, const std::string& dataFile,
                                           const std::string& request) {
    if (!PlainFile(dataFile))
        return {};
    const std::string guardName = GuardName(name, dataFile);
    if (!HeldNow(guardName))
        return {};
    const std::wstring pipeName = PipeName(guardName);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (;;) {
        pipe = CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE)
            break;
        if (!HeldNow(guardName))
            return {}; // it ended meanwhile
        if (Clock::now() >= deadline)
            return {true, 1, std::string(Texts::kCommandHolderUnreachable)};
        if (GetLastError() == ERROR_PIPE_BUSY)
            WaitNamedPipeW(pipeName.c_str(), 50);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    HolderAnswer answer{true, 1, std::string(Texts::kCommandNoAnswer)};
    if (!WriteAll(pipe, Length(request.size()) + request)) {
        CloseHandle(pipe);
        return answer;
    }
    // Read as it comes, never waiting in ReadFile: silence longer than the bound ends the wait.
    std::string reply;
    Clock::time_point heard = Clock::now();
    const Clock::time_point answerDeadline = Clock::now() + std::chrono::milliseconds(kAnswerLimitMs);
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr))
            break; // the holder closed its side
        if (available == 0) {
            if (Clock::now() - heard > std::chrono::milliseconds(kSilenceTimeoutMs) ||
                Clock::now() > answerDeadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        std::string chunk(available, '\0');
        DWORD got = 0;
        if (!ReadFile(pipe, chunk.data(), available, &got, nullptr) || got == 0)
            break;
        heard = Clock::now();
        reply.append(chunk.data(), got);
        const std::size_t start = reply.find_first_not_of(kKeepAlive);
        if (start != std::string::npos && reply[start] == 'A' && reply.size() >= start + 5 &&
            reply.size() >= start + 5 + LengthOf(reply.data() + start + 1))
            break;
        if (reply.size() > kRequestLimit + 64)
            break;
    }
    CloseHandle(pipe);
    const std::size_t start = reply.find_first_not_of(kKeepAlive);
    if (start == std::string::npos || reply[start] != 'A' || reply.size() < start + 5)
        return answer;
    const std::uint32_t size = LengthOf(reply.data() + start + 1);
    if (reply.size() < start + 5 + size)
        return answer;
    const std::string body = reply.substr(start + 5, size);
    const std::size_t newline = body.find('\n');
    if (newline == std::string::npos)
        return answer;
    if (std::from_chars(body.data(), body.data() + newline, answer.exitCode).ec != std::errc())
        answer.exitCode = 1;
    answer.message = body.substr(newline + 1);
    return answer;
}
