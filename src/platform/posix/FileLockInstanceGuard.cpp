#include "platform/posix/FileLockInstanceGuard.h"

#include "rules/Texts.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// Whether the folder is a real folder (no link) of the user's own that nobody else can write into
// (nor swap a file in).
bool IsPrivateFolder(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
                    (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    ::close(fd);
    return ok;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

// The candidates in order; the home's two are made when missing where `make` says so.
std::vector<std::string> Candidates(bool make) {
    std::vector<std::string> out;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        out.emplace_back(runtime);
    out.push_back("/run/user/" + std::to_string(::getuid()));
    if (const std::string home = HomeFolder(); !home.empty()) {
        for (const char* own : {"/.cache", "/.pointrel"}) {
            if (make)
                ::mkdir((home + own).c_str(), 0700); // an existing one is checked as it is
            out.push_back(home + own);
        }
    }
    std::vector<std::string> unique;
    for (std::string& folder : out)
        if (std::find(unique.begin(), unique.end(), folder) == unique.end())
            unique.push_back(std::move(folder));
    return unique;
}

bool Address(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool PeerIsUs(int fd) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::getuid();
}

// Whether a copy holds the lock on the data file now. Opens the file anew: only for a process that
// has no SQLite connection on it (closing any descriptor of a file drops the process's fcntl locks).
bool LockHeld(const std::string& dataFile) {
    const int fd = ::open(dataFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info {};
    bool held = false;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            ::flock(fd, LOCK_UN);
        else
            held = errno == EWOULDBLOCK;
    }
    ::close(fd);
    return held;
}

// The socket path the holder wrote beside the data file, when it is one this user may trust: the file
// is the user's own, and the socket is in one of the user's private folders under the name it must
// have for this data file.
std::string WrittenAddress(const std::string& dataFile, const std::string& socketName) {
    const int fd = ::open(FileLockInstanceGuard::AddressFile(dataFile).c_str(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return {};
    struct stat info {};
    std::string path;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid() &&
        info.st_size < 4096) {
        path.resize(static_cast<std::size_t>(info.st_size));
        const ssize_t got = ::read(fd, path.data(), path.size());
        path.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    ::close(fd);
    if (!path.empty() && path.back() == '\n')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.substr(slash + 1) != socketName ||
        !IsPrivateFolder(path.substr(0, slash)))
        return {};
    return path;
}

// Connects to the socket without waiting on a full backlog; -1 when it does not take the connection
// now, or is not this user's.
int ConnectNow(const std::string& path) {
    sockaddr_un address{};
    if (!Address(path, address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || !PeerIsUs(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Sends all bytes before the deadline.
bool SendAll(int fd, const std::string& bytes, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait{fd, POLLOUT, 0};
            if (RemainingMs(deadline) == 0 || ::poll(&wait, 1, RemainingMs(deadline)) <= 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}
} // namespace

FileLockInstanceGuard::FileLockInstanceGuard() {
    m_resumeAccepting.setSingleShot(true);
    QObject::connect(&m_resumeAccepting, &QTimer::timeout, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
    });
}

FileLockInstanceGuard::~FileLockInstanceGuard() {
    m_alive.reset();
    while (!m_peers.empty())
        DropPeer(*m_peers.front());
    if (m_notifier)
        m_notifier->setEnabled(false);
    m_notifier.reset();
    if (m_listener >= 0)
        ::close(m_listener);
    RemoveChannel();
    if (m_fd >= 0)
        ::close(m_fd);
}

void FileLockInstanceGuard::RemoveChannel() {
    if (m_socketPath.empty())
        return;
    // While the lock is still held, so that no later copy's channel is taken away.
    ::unlink(m_socketPath.c_str());
    const std::string addressFile = AddressFile(m_dataFile);
    std::ifstream address(addressFile);
    std::string line;
    if (std::getline(address, line) && line == m_socketPath)
        ::unlink(addressFile.c_str());
    m_socketPath.clear();
}

std::vector<std::string> FileLockInstanceGuard::PrivateFolders() {
    std::vector<std::string> out;
    for (std::string& folder : Candidates(false))
        if (IsPrivateFolder(folder))
            out.push_back(std::move(folder));
    return out;
}

std::string FileLockInstanceGuard::PrivateFolder() {
    for (std::string& folder : Candidates(true))
        if (IsPrivateFolder(folder))
            return folder;
    return {};
}

std::string FileLockInstanceGuard::SocketName(const std::string& name, const std::string& dataFile) {
    // The data file by its real path: every way of naming it gives the same socket.
    std::string real = dataFile;
    if (char* resolved = ::realpath(dataFile.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char c : real) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(hash));
    return name + "-" + hex + ".socket";
}

std::string FileLockInstanceGuard::AddressFile(const std::string& dataFile) {
    return dataFile + ".channel";
}

GuardOutcome FileLockInstanceGuard::Acquire(const std::string& name, const std::string& dataFile) {
    using State = GuardOutcome::State;
    if (m_fd >= 0)
        return {State::Acquired, m_dataFile};
    m_name = name;
    m_dataFile = dataFile;
    // Kept open until the process ends: closing it while SQLite has the file open would drop SQLite's
    // locks.
    const int fd = ::open(dataFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {State::Acquired, dataFile};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {State::Acquired, dataFile};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_fd = fd;
        return {State::Acquired, dataFile};
    }
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return {held ? State::HeldElsewhere : State::Unusable, dataFile};
}

struct FileLockInstanceGuard::Peer {
    std::uint64_t id = 0;
    int fd = -1;
    std::string request;
    bool asked = false; // the request went to onRequest; the answer is pending
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> timer; // the request's time limit, then the keep-alive
};

void FileLockInstanceGuard::ListenForRequests(
    std::function<void(const std::string&, HolderReply)> onRequest) {
    m_onRequest = std::move(onRequest);
    if (m_fd < 0 || m_listener >= 0)
        return;
    const std::string folder = PrivateFolder();
    sockaddr_un address{};
    if (folder.empty() || !Address(folder + "/" + SocketName(m_name, m_dataFile), address))
        return;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return;
    // Only the holder of this data file's lock gets here, so a socket left by a killed copy can go.
    ::unlink(address.sun_path);
    // Made without any access for others from the start: nobody connects before the chmod below.
    const mode_t mask = ::umask(0177);
    const bool bound = ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::umask(mask);
    if (!bound || ::listen(listener, static_cast<int>(kMaxPeers)) != 0) {
        ::close(listener);
        return;
    }
    ::chmod(address.sun_path, 0600);
    m_listener = listener;
    m_socketPath = address.sun_path;
    m_notifier = std::make_unique<QSocketNotifier>(listener, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { AcceptRequests(); });

    // The address beside the data file, written whole or not at all; a folder that cannot take it
    // leaves the channel to those in the same environment.
    const std::string addressFile = AddressFile(m_dataFile);
    std::string temporary = addressFile + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return;
    const std::string line = m_socketPath + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::fchmod(fd, 0600);
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), addressFile.c_str()) != 0)
        ::unlink(temporary.c_str());
}

void FileLockInstanceGuard::AcceptRequests() {
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: the waiting peers stay queued, and the loop does not
                // spin on a listener that stays readable.
                m_notifier->setEnabled(false);
                m_resumeAccepting.start(200);
            }
            return;
        }
        if (!PeerIsUs(fd)) {
            ::close(fd);
            continue;
        }
        if (m_peers.size() >= kMaxPeers) {
            const std::string busy = "1\n" + std::string(Texts::kCommandHolderBusy);
            ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            continue;
        }
        // The request is read as it arrives, so that a slow peer never holds up the window.
        auto peer = std::make_unique<Peer>();
        peer->id = m_nextPeerId++;
        peer->fd = fd;
        const std::uint64_t id = peer->id;
        peer->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(peer->notifier.get(), &QSocketNotifier::activated, peer->notifier.get(), [this, id] {
            if (Peer* p = FindPeer(id))
                ReadRequest(*p);
        });
        peer->timer = std::make_unique<QTimer>();
        peer->timer->setSingleShot(true);
        QObject::connect(peer->timer.get(), &QTimer::timeout, peer->timer.get(), [this, id] {
            Peer* p = FindPeer(id);
            if (!p)
                return;
            if (!p->asked) {
                DropPeer(*p);
                return;
            }
            // Still working on it: a sign of life, so that the command keeps waiting.
            ::send(p->fd, &kKeepAlive, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            p->timer->start(1000);
        });
        peer->timer->start(kRequestTimeoutMs);
        m_peers.push_back(std::move(peer));
    }
}

FileLockInstanceGuard::Peer* FileLockInstanceGuard::FindPeer(std::uint64_t id) {
    for (auto& peer : m_peers)
        if (peer->id == id)
            return peer.get();
    return nullptr;
}

void FileLockInstanceGuard::ReadRequest(Peer& peer) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(peer.fd, buffer, sizeof(buffer), 0);
        if (got > 0) {
            if (peer.request.size() + static_cast<std::size_t>(got) > kRequestLimit) {
                DropPeer(peer);
                return;
            }
            peer.request.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // more to come
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            DropPeer(peer);
            return;
        }
        break; // the peer has said all
    }
    // A command that gave up waiting (this copy was stopped, or busy) has closed its side whole:
    // its request is not acted on behind its back.
    pollfd gone{peer.fd, POLLOUT, 0};
    if (::poll(&gone, 1, 0) == 1 && (gone.revents & (POLLHUP | POLLERR)) != 0) {
        DropPeer(peer);
        return;
    }
    peer.notifier->setEnabled(false);
    peer.asked = true;
    peer.timer->start(1000);
    const std::string request = std::move(peer.request);
    const std::uint64_t id = peer.id;
    const std::weak_ptr<int> alive = m_alive;
    const HolderReply reply = [this, id, alive](const HolderAnswer& answer) {
        if (!alive.expired())
            Answer(id, answer);
    };
    if (m_onRequest)
        m_onRequest(request, reply);
    else
        reply({true, 0, {}});
}

void FileLockInstanceGuard::Answer(std::uint64_t peerId, const HolderAnswer& answer) {
    Peer* peer = FindPeer(peerId);
    if (!peer)
        return;
    const std::string reply = std::to_string(answer.exitCode) + "\n" + answer.message;
    // The answer is short; a peer that does not read it loses it rather than blocking the window.
    ::send(peer->fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    DropPeer(*peer);
}

void FileLockInstanceGuard::DropPeer(Peer& peer) {
    // The notifier goes quiet before its descriptor closes.
    peer.notifier->setEnabled(false);
    peer.timer->stop();
    if (peer.fd >= 0)
        ::close(peer.fd);
    peer.fd = -1;
    // Deleted later: this may run inside the peer's own notifier or timer.
    for (auto it = m_peers.begin(); it != m_peers.end(); ++it) {
        if (it->get() == &peer) {
            std::unique_ptr<Peer> gone = std::move(*it);
            m_peers.erase(it);
            gone->notifier.release()->deleteLater();
            gone->timer.release()->deleteLater();
            return;
        }
    }
}

HolderAnswer FileLockInstanceGuard::AskHolder(const std::string& name, const std::string& dataFile,
                                              const std::string& request) {
    if (!LockHeld(dataFile))
        return {};
    const std::string socketName = SocketName(name, dataFile);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    int fd = -1;
    // A copy that has just taken the lock listens a moment later; one whose backlog is full (stopped,
    // or flooded) does not take the connection: tried again until the deadline, never waited on.
    for (;;) {
        std::vector<std::string> paths;
        if (std::string written = WrittenAddress(dataFile, socketName); !written.empty())
            paths.push_back(std::move(written));
        for (std::string folder : PrivateFolders())
            paths.push_back(folder.append("/").append(socketName));
        for (const std::string& path : paths)
            if ((fd = ConnectNow(path)) >= 0)
                break;
        if (fd >= 0)
            break;
        if (!LockHeld(dataFile))
            return {}; // it ended meanwhile
        if (RemainingMs(deadline) == 0)
            return {true, 1, std::string(Texts::kCommandHolderUnreachable)};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    HolderAnswer answer{true, 1, std::string(Texts::kCommandNoAnswer)};
    // A holder that refuses the request at once (too many at a time) has closed its side already: its
    // answer is read all the same.
    if (SendAll(fd, request, Clock::now() + std::chrono::milliseconds(kSilenceTimeoutMs)))
        ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[4096];
    const Clock::time_point answerDeadline = Clock::now() + std::chrono::milliseconds(kAnswerLimitMs);
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, std::min(kSilenceTimeoutMs, RemainingMs(answerDeadline)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            ::close(fd); // silent too long: it hangs, or is stopped
            return answer;
        }
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(got));
        if (reply.size() > kRequestLimit)
            break;
    }
    ::close(fd);
    reply.erase(0, reply.find_first_not_of(kKeepAlive) == std::string::npos
                       ? reply.size()
                       : reply.find_first_not_of(kKeepAlive));
    // Without an answer the holder did nothing (it dropped the request, or ended on the way), which is
    // never a success.
    const std::size_t newline = reply.find('\n');
    if (newline == std::string::npos)
        return answer;
    const std::string code = reply.substr(0, newline);
    if (std::from_chars(code.data(), code.data() + code.size(), answer.exitCode).ec != std::errc())
        answer.exitCode = 1;
    answer.message = reply.substr(newline + 1);
    return answer;
}
