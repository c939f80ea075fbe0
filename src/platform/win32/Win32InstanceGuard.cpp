/*
 * Keeps one running copy per account and data file, and lets a second copy hand a request to the
 * first. A named mutex marks the holder, and a pipe of the same name carries the requests. In the
 * holder, Listen accepts connections on one thread and Serve handles each on its own, passing the
 * request to the main thread and waiting for the reply. In the asking copy, AskHolder finds the
 * pipe, checks whose it is, sends the request and reads until a whole answer or a time limit. Both
 * sides must derive the same name through GuardName.
 */
#include "platform/win32/Win32InstanceGuard.h"

#include "platform/win32/Win32Text.h"
#include "rules/Texts.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <windows.h>
// After windows.h.
#include <aclapi.h>
#include <sddl.h>

using Clock = std::chrono::steady_clock;

// Held by shared_ptr because the listening and serving threads are detached and can outlive the
// guard. The mutex covers alive and onRequest; peers is atomic and needs no lock.
struct Win32InstanceGuard::Shared {
    std::mutex mutex;
    bool alive = true;
    std::function<void(const std::string&, HolderReply)> onRequest;
    std::atomic<std::size_t> peers{0}; // connections not yet answered
};

namespace {
// Worked out once and kept; the static's initialisation is thread-safe, which matters as the
// listening thread calls this too.
std::wstring AccountSid() {
    static const std::wstring sid = [] {
        HANDLE token = nullptr;
        // Stays when the token cannot be read. It is no valid SID, so Listen cannot build its
        // descriptor from it and opens no pipe, and ServedBy matches no owner with it.
        std::wstring text = L"S-unknown";
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return text;
        DWORD size = 0;
        // Called without a buffer only to learn the size. The SID that User.Sid points to lies
        // inside the buffer as well, so it is turned into text while the buffer lives.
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

std::wstring SidText(PSID sid) {
    std::wstring text;
    LPWSTR string = nullptr;
    if (sid && ConvertSidToStringSidW(sid, &string)) {
        text = string;
        LocalFree(string);
    }
    return text;
}

// The user of the process that serves the pipe; empty when it cannot be told.
std::wstring ServerUser(HANDLE pipe) {
    ULONG pid = 0;
    if (!GetNamedPipeServerProcessId(pipe, &pid))
        return {};
    // The limited right is enough to open the token, and is granted in more cases than the full
    // query right.
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return {};
    std::wstring user;
    HANDLE token = nullptr;
    if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::string buffer(size, '\0');
        if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
            user = SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
        CloseHandle(token);
    }
    CloseHandle(process);
    return user;
}

// Waits for an overlapped operation until the deadline, and cancels it then; whether it completed.
bool Finish(HANDLE pipe, OVERLAPPED& overlapped, BOOL started, DWORD& done, Clock::time_point deadline) {
    done = 0;
    // An operation that completed at once signals the event too, so both cases go on to the same
    // wait.
    if (!started && GetLastError() != ERROR_IO_PENDING)
        return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (WaitForSingleObject(overlapped.hEvent, left > 0 ? static_cast<DWORD>(left) : 0) != WAIT_OBJECT_0) {
        CancelIoEx(pipe, &overlapped);
        // Cancelling only asks for the end. The kernel may still write to the OVERLAPPED and the
        // buffer, which live on the callers' side, so this waits until it has let go of them.
        GetOverlappedResult(pipe, &overlapped, &done, TRUE);
        return false;
    }
    return GetOverlappedResult(pipe, &overlapped, &done, FALSE) != 0;
}

// The holder's side of a peer: overlapped, so that every read and write ends by a deadline.
struct PeerPipe {
    HANDLE pipe;
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    explicit PeerPipe(HANDLE handle) : pipe(handle) {}
    ~PeerPipe() {
        // Closed, not disconnected: what the peer has not read yet stays readable for it.
        CloseHandle(pipe);
        if (event)
            CloseHandle(event);
    }
    PeerPipe(const PeerPipe&) = delete;
    PeerPipe& operator=(const PeerPipe&) = delete;

    // Returns true only with all the bytes. The deadline covers the whole loop, so a peer that
    // sends one byte at a time gains no extra time.
    bool Read(char* out, std::size_t size, Clock::time_point deadline) {
        std::size_t got = 0;
        while (got < size) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = event;
            ResetEvent(event);
            DWORD n = 0;
            const BOOL started =
                ReadFile(pipe, out + got, static_cast<DWORD>(size - got), nullptr, &overlapped);
            if (!Finish(pipe, overlapped, started, n, deadline) || n == 0)
                return false;
            got += n;
        }
        return true;
    }
    bool Write(const std::string& bytes, Clock::time_point deadline) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = event;
            ResetEvent(event);
            DWORD n = 0;
            const BOOL started = WriteFile(pipe, bytes.data() + sent, static_cast<DWORD>(bytes.size() - sent),
                                           nullptr, &overlapped);
            if (!Finish(pipe, overlapped, started, n, deadline) || n == 0)
                return false;
            sent += n;
        }
        return true;
    }
};

// The file's one name: links resolved where the file can be opened, the full path otherwise, in one
// case (the file system ignores case).
std::wstring RealPath(const std::string& dataFile) {
    const std::wstring given = WideFromUtf8(dataFile);
    std::wstring path;
    // Access 0 is enough to ask for the name, and the full sharing keeps this from failing, or
    // disturbing others, while the file is in use.
    const HANDLE file = CreateFileW(given.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        path.resize(32768);
        const DWORD n = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                  FILE_NAME_NORMALIZED);
        // On success the result is the length without the terminator; when the buffer is too small
        // it is the size needed. Both 0 and a value not below the buffer size therefore leave the
        // path empty for the fallback.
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
    // The name got from the handle carries this prefix and the one from GetFullPathNameW normally
    // does not. Without the cut one file could have two guard names: \\?\C:\Data\a.db ends as
    // C:\DATA\A.DB.
    if (path.rfind(L"\\\\?\\", 0) == 0)
        path.erase(0, 4);
    CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

bool PlainFile(const std::string& dataFile) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(dataFile).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The mutex counts as held as long as it exists; nobody waits on it or owns it. Access denied also
// proves that it exists.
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

// Writes in blocking mode, for the asking side, whose handle is not overlapped. It goes on after a
// partial write and gives up on an error or when nothing is written.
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

// Four bytes, lowest first: 300 is 0x012C and goes out as 2C 01 00 00. LengthOf is the reverse,
// and the two must change together.
std::string Length(std::size_t size) {
    const auto n = static_cast<std::uint32_t>(size);
    return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
            static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
}

std::uint32_t LengthOf(const char* bytes) {
    // Read as unsigned, since a plain char from 0x80 up could be negative and spoil the sum with
    // its sign bits.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// Shared by the serving thread and the reply function, which may be called after that thread has
// stopped waiting.
struct Pending {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<HolderAnswer> answer;
};

// The letter A, the body's length, then the exit code, a newline and the message. Exit code 0 with
// the message ok makes a body of 4 bytes and a frame of 9.
std::string Framed(int exitCode, const std::string& message) {
    const std::string body = std::to_string(exitCode) + "\n" + message;
    return std::string(1, 'A').append(Length(body.size())).append(body);
}

// One peer on its own thread: its request, whole within the bound, to the main thread, keep-alive
// bytes until the answer. A peer that does not read what it is sent loses it.
void Serve(HANDLE handle, std::shared_ptr<Win32InstanceGuard::Shared> shared) {
    // Declared before the PeerPipe and so destroyed after it: on every return the pipe is closed
    // first and only then is the place given back.
    struct Counted {
        std::atomic<std::size_t>& peers;
        ~Counted() { --peers; }
    } counted{shared->peers};
    PeerPipe peer(handle);
    const auto within = [](int ms) { return Clock::now() + std::chrono::milliseconds(ms); };
    const Clock::time_point requestDeadline = within(Win32InstanceGuard::kRequestTimeoutMs);
    char length[4];
    // The length is checked against the limit before a string of that size is made.
    if (!peer.Read(length, sizeof(length), requestDeadline) ||
        LengthOf(length) > Win32InstanceGuard::kRequestLimit)
        return;
    std::string request(LengthOf(length), '\0');
    if (!peer.Read(request.data(), request.size(), requestDeadline))
        return;
    auto pending = std::make_shared<Pending>();
    HolderReply reply = [pending](const HolderAnswer& answer) {
        const std::lock_guard lock(pending->mutex);
        // The first answer counts; later calls of the reply change nothing.
        if (!pending->answer)
            pending->answer = answer;
        pending->answered.notify_all();
    };
    // Queued, so that the handler runs in the application's thread and not in this one.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [shared, request, reply] {
            // Copied under the lock and called outside it, so a long handler does not block the
            // guard's destructor or ListenForRequests. Once the guard is gone the request still
            // gets an answer, with exit code 1.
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
    const Clock::time_point limit = within(Win32InstanceGuard::kAnswerLimitMs);
    bool peerThere = true;
    while (!pending->answer && peerThere && Clock::now() < limit) {
        // Waits a second at a time. Each second without an answer sends one keep-alive byte, which
        // tells the asking copy that this one still works and shows here, by a failed write, when
        // the peer has gone.
        if (!pending->answered.wait_for(lock, std::chrono::seconds(1),
                                        [&] { return pending->answer.has_value(); })) {
            // Released during the write, or a slow peer would hold up the thread that calls the
            // reply.
            lock.unlock();
            peerThere = peer.Write(std::string(1, Win32InstanceGuard::kKeepAlive),
                                   within(Win32InstanceGuard::kSilenceTimeoutMs));
            lock.lock();
        }
    }
    // The lock is held here on every way out of the loop, so the answer is read whole.
    if (pending->answer) {
        const std::string framed = Framed(pending->answer->exitCode, pending->answer->message);
        lock.unlock();
        peer.Write(framed, within(Win32InstanceGuard::kSilenceTimeoutMs));
    }
}

void Listen(std::wstring pipeName, std::shared_ptr<Win32InstanceGuard::Shared> shared) {
    // Owned by this account and open to it alone (its SID is the owner and the only entry of the
    // access list, also when the account's objects are owned by Administrators by default); remote
    // clients are refused, and the first instance fails when the name is somebody else's already.
    const std::wstring sid = AccountSid();
    // P shuts out inherited entries, and GA grants this account full access.
    const std::wstring sddl = L"O:" + sid + L"D:P(A;;GA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    const HANDLE connected = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool first = true;
    while (connected) {
        const HANDLE pipe = CreateNamedPipeW(
            pipeName.c_str(),
            PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
            PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, &attributes);
        if (pipe == INVALID_HANDLE_VALUE)
            break; // the name is somebody else's: no channel
        // Later instances must not ask to be the first, or creating them would fail while another
        // one is open.
        first = false;
        OVERLAPPED overlapped{};
        overlapped.hEvent = connected;
        ResetEvent(connected);
        BOOL ok = ConnectNamedPipe(pipe, &overlapped);
        if (!ok && GetLastError() == ERROR_IO_PENDING) {
            DWORD unused = 0;
            // Waits without a limit for the next client; this thread has nothing else to do.
            ok = GetOverlappedResult(pipe, &overlapped, &unused, TRUE);
        } else if (!ok) {
            // A client can connect between the pipe's creation and this call, which then reports
            // an error although the connection stands.
            ok = GetLastError() == ERROR_PIPE_CONNECTED;
        }
        if (!ok) {
            CloseHandle(pipe);
            continue;
        }
        // Connections taken at once are capped; the rest are told at once that this copy is busy.
        if (shared->peers >= Win32InstanceGuard::kMaxPeers) {
            // The temporary PeerPipe closes the pipe at the end of the statement. The short limit
            // keeps a peer that does not read from holding up the accepting of others.
            PeerPipe(pipe).Write(Framed(1, std::string(Texts::kCommandHolderBusy)),
                                 Clock::now() + std::chrono::milliseconds(100));
            continue;
        }
        // Counted before the thread starts, so the next connection is measured against the right
        // number; Serve takes it off again.
        ++shared->peers;
        std::thread(Serve, pipe, shared).detach();
    }
    if (connected)
        CloseHandle(connected);
    LocalFree(descriptor);
}
} // namespace

Win32InstanceGuard::Win32InstanceGuard() : m_shared(std::make_shared<Shared>()) {}

Win32InstanceGuard::~Win32InstanceGuard() {
    // Waits for a thread that is just copying the handler. Requests that look after this find
    // alive false.
    const std::lock_guard lock(m_shared->mutex);
    m_shared->alive = false;
    m_shared->onRequest = nullptr;
    // Closing the last handle removes the named mutex, and the next copy can then acquire it.
    if (m_mutex)
        CloseHandle(m_mutex);
}

bool Win32InstanceGuard::ServedBy(void* pipe, const std::string& accountSid) {
    const std::wstring account = WideFromUtf8(accountSid);
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    // The owner points into the descriptor, so it is compared before the descriptor is freed. Both
    // the pipe's owner and the user of the process serving it must be the account.
    const bool owned = SidText(owner) == account;
    LocalFree(descriptor);
    return owned && ServerUser(pipe) == account;
}

std::string Win32InstanceGuard::CurrentAccount() {
    return Utf8FromWide(AccountSid());
}

std::string Win32InstanceGuard::GuardName(const std::string& name, const std::string& dataFile) {
    // The path goes in as a hash because a mutex name may not contain further backslashes and its
    // length is limited.
    const std::wstring path = RealPath(dataFile);
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const wchar_t c : path) {
        // Each UTF-16 unit is mixed in by XOR and a multiplication that wraps at 64 bits. Any
        // change here gives copies of different builds different names, and they no longer see
        // each other.
        hash = (hash ^ static_cast<std::uint16_t>(c)) * 0x100000001b3ULL;
    }
    // Sixteen digits, padded with zeros, and the terminator.
    char hex[17];
    std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(hash));
    std::string guardName = name;
    guardName.append(1, '-').append(Utf8FromWide(AccountSid())).append(1, '-').append(hex);
    return guardName;
}

GuardOutcome Win32InstanceGuard::Acquire(const std::string& name, const std::string& dataFile) {
    using State = GuardOutcome::State;
    // A second call keeps the mutex of the first, whatever name and file it is given.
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
        // CreateMutexW also hands out a handle to a mutex that exists already. Kept open, it would
        // keep the name held after the real holder has ended.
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
        // Stored before the thread starts, so the first request finds its handler.
        m_shared->onRequest = std::move(onRequest);
    }
    // Acquire also reports success without a mutex, when there is no data file; no guard name
    // exists then to listen under.
    if (!m_mutex)
        return;
    std::thread(Listen, PipeName(m_guardName), m_shared).detach();
}

HolderAnswer Win32InstanceGuard::AskHolder(const std::string& name, const std::string& dataFile,
                                           const std::string& request) {
    if (!PlainFile(dataFile))
        return {};
    const std::string guardName = GuardName(name, dataFile);
    // With nobody holding the file there is no one to ask, and a default answer is returned at
    // once.
    if (!HeldNow(guardName))
        return {};
    const std::wstring pipeName = PipeName(guardName);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    HANDLE pipe = INVALID_HANDLE_VALUE;
    // Repeated because the holder takes the mutex in Acquire before its pipe exists, so early
    // tries can fail. The loop ends with a pipe of this account, with the holder's end or at the
    // deadline.
    for (;;) {
        // At identification level the server can learn who the client is but cannot act in its
        // name.
        pipe = CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            if (ServedBy(pipe, CurrentAccount()))
                break;
            // Another account's pipe of this name, made first: it gets nothing, as if unreachable.
            CloseHandle(pipe);
            pipe = INVALID_HANDLE_VALUE;
        }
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
    // A holder that refuses the request at once (too many at a time) has closed its side already: its
    // answer is read all the same.
    WriteAll(pipe, Length(request.size()) + request);
    // Read as it comes, never waiting in ReadFile: silence longer than the bound ends the wait.
    std::string reply;
    // Moved on by every byte received, keep-alives included, so a holder that is slow but alive is
    // waited for up to the answer limit.
    Clock::time_point heard = Clock::now();
    const Clock::time_point answerDeadline = Clock::now() + std::chrono::milliseconds(kAnswerLimitMs);
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
            // The holder closed its side: what it wrote before is still there.
            char buffer[4096];
            DWORD got = 0;
            // Reads on after the close until nothing is left or the reply has passed its size
            // limit.
            while (reply.size() <= kRequestLimit + 64 &&
                   ReadFile(pipe, buffer, sizeof(buffer), &got, nullptr) && got > 0)
                reply.append(buffer, got);
            break;
        }
        if (available == 0) {
            if (Clock::now() - heard > std::chrono::milliseconds(kSilenceTimeoutMs) ||
                Clock::now() > answerDeadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // Asks for no more than the peek found, so this ReadFile does not block.
        std::string chunk(available, '\0');
        DWORD got = 0;
        if (!ReadFile(pipe, chunk.data(), available, &got, nullptr) || got == 0)
            break;
        heard = Clock::now();
        reply.append(chunk.data(), got);
        // Keep-alive bytes come before the frame and are skipped. With two of them and a body of 4
        // bytes, start is 2 and the reply is whole at 2 + 5 + 4 = 11 bytes. The length is read
        // only once all four of its bytes are there.
        const std::size_t start = reply.find_first_not_of(kKeepAlive);
        if (start != std::string::npos && reply[start] == 'A' && reply.size() >= start + 5 &&
            reply.size() >= start + 5 + LengthOf(reply.data() + start + 1))
            break;
        if (reply.size() > kRequestLimit + 64)
            break;
    }
    CloseHandle(pipe);
    // Parsed afresh, since the loop also ends on silence, a closed pipe or too much data. Anything
    // short of a whole frame returns the prepared answer with exit code 1.
    const std::size_t start = reply.find_first_not_of(kKeepAlive);
    if (start == std::string::npos || reply[start] != 'A' || reply.size() < start + 5)
        return answer;
    const std::uint32_t size = LengthOf(reply.data() + start + 1);
    if (reply.size() < start + 5 + size)
        return answer;
    const std::string body = reply.substr(start + 5, size);
    // Only the first newline separates, so the message may have several lines.
    const std::size_t newline = body.find('\n');
    if (newline == std::string::npos)
        return answer;
    if (std::from_chars(body.data(), body.data() + newline, answer.exitCode).ec != std::errc())
        answer.exitCode = 1;
    answer.message = body.substr(newline + 1);
    return answer;
}
