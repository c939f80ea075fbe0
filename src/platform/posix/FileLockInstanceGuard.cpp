#include "platform/posix/FileLockInstanceGuard.h"

#include "rules/Texts.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Opens the folder when it is a real folder (no link) of the user's own that nobody else can write
// into (nor swap a file in); -1 otherwise. The lock is then made inside the folder that was checked.
int OpenPrivateFolder(const std::string& path) {
    if (path.empty())
        return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

// The first private folder of PrivateFolder()'s list, opened (fd -1 and an empty path when none).
std::string FindPrivateFolder(int& fd) {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        if ((fd = OpenPrivateFolder(runtime)) >= 0)
            return runtime;
    }
    const std::string home = HomeFolder();
    if (!home.empty()) {
        for (const char* own : {"/.cache", "/.pointrel"}) {
            const std::string folder = home + own;
            ::mkdir(folder.c_str(), 0700); // an existing one is checked as it is
            if ((fd = OpenPrivateFolder(folder)) >= 0)
                return folder;
        }
    }
    fd = -1;
    return {};
}
} // namespace

FileLockInstanceGuard::FileLockInstanceGuard() = default;

FileLockInstanceGuard::~FileLockInstanceGuard() {
    m_notifier.reset();
    if (m_listener >= 0)
        ::close(m_listener);
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {
// The socket's address beside the lock; false when the path does not fit.
bool SocketAddress(const std::string& folder, const std::string& name, sockaddr_un& address) {
    if (folder.empty())
        return false;
    const std::string path = folder + "/" + name + ".socket";
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}
} // namespace

struct FileLockInstanceGuard::Peer {
    int fd = -1;
    std::string request;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> timeout;
};

void FileLockInstanceGuard::ListenForRequests(std::function<HolderAnswer(const std::string&)> onRequest) {
    m_onRequest = std::move(onRequest);
    sockaddr_un address{};
    if (m_fd < 0 || m_listener >= 0 || !SocketAddress(m_folder, m_name, address))
        return;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return;
    // Only the holder of the lock gets here, so a socket file left by a killed copy can go.
    ::unlink(address.sun_path);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 8) != 0) {
        ::close(listener);
        return;
    }
    ::chmod(address.sun_path, 0600);
    m_listener = listener;
    m_notifier = std::make_unique<QSocketNotifier>(listener, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { AcceptRequests(); });
}

void FileLockInstanceGuard::AcceptRequests() {
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        ucred credentials{};
        socklen_t size = sizeof(credentials);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
            credentials.uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        // The request is read as it arrives, so that a slow peer never holds up the window.
        auto peer = std::make_unique<Peer>();
        peer->fd = fd;
        Peer* raw = peer.get();
        peer->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(peer->notifier.get(), &QSocketNotifier::activated, peer->notifier.get(),
                         [this, raw] { ReadRequest(*raw); });
        peer->timeout = std::make_unique<QTimer>();
        peer->timeout->setSingleShot(true);
        QObject::connect(peer->timeout.get(), &QTimer::timeout, peer->timeout.get(),
                         [this, raw] { DropPeer(*raw); });
        peer->timeout->start(kRequestTimeoutMs);
        m_peers.push_back(std::move(peer));
    }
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
        break; // the peer has said all (or is gone)
    }
    // The notifier is done with; the answer goes out before the request's action may end the process.
    peer.notifier->setEnabled(false);
    peer.timeout->stop();
    const std::string request = std::move(peer.request);
    const int fd = peer.fd;
    peer.fd = -1;
    DropPeer(peer);
    const HolderAnswer answer = m_onRequest ? m_onRequest(request) : HolderAnswer{true, 0, {}};
    const std::string reply = std::to_string(answer.exitCode) + "\n" + answer.message;
    // The answer is short; a peer that does not read it loses it rather than blocking the window.
    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

void FileLockInstanceGuard::DropPeer(Peer& peer) {
    if (peer.fd >= 0)
        ::close(peer.fd);
    peer.fd = -1;
    // Deleted later: this may run inside the peer's own notifier or timer.
    for (auto it = m_peers.begin(); it != m_peers.end(); ++it) {
        if (it->get() == &peer) {
            std::unique_ptr<Peer> gone = std::move(*it);
            m_peers.erase(it);
            gone->notifier.release()->deleteLater();
            gone->timeout.release()->deleteLater();
            return;
        }
    }
}

HolderAnswer FileLockInstanceGuard::AskHolder(const std::string& name, const std::string& request) {
    HolderAnswer answer;
    sockaddr_un address{};
    const std::string folder = m_folder.empty() ? PrivateFolder() : m_folder;
    if (!SocketAddress(folder, name, address))
        return answer;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return answer;
    }
    // An import may take the running copy a moment; a copy that hangs does not hang the command.
    timeval limit{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return answer;
        }
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // A holder that took the connection has been reached; without an answer it did nothing (it dropped
    // the request, or ended on the way), which is never a success.
    answer.reached = true;
    const std::size_t newline = reply.find('\n');
    if (newline == std::string::npos) {
        answer.exitCode = 1;
        answer.message = std::string(Texts::kCommandNoAnswer);
        return answer;
    }
    const std::string code = reply.substr(0, newline);
    if (std::from_chars(code.data(), code.data() + code.size(), answer.exitCode).ec != std::errc())
        answer.exitCode = 1;
    answer.message = reply.substr(newline + 1);
    return answer;
}

std::string FileLockInstanceGuard::PrivateFolder() {
    int fd = -1;
    std::string folder = FindPrivateFolder(fd);
    if (fd >= 0)
        ::close(fd);
    return folder;
}

std::string FileLockInstanceGuard::LockPath(const std::string& name) {
    const std::string folder = PrivateFolder();
    return folder.empty() ? std::string() : folder + "/" + name + ".lock";
}

namespace {
// Takes the lock on an opened file; closes the file unless the lock was taken.
GuardOutcome::State Lock(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return GuardOutcome::State::Acquired;
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? GuardOutcome::State::HeldElsewhere : GuardOutcome::State::Unusable;
}
} // namespace

GuardOutcome FileLockInstanceGuard::Acquire(const std::string& name, const std::string& fallbackFile) {
    using State = GuardOutcome::State;
    m_name = name;
    if (m_fd >= 0)
        return {State::Acquired, m_folder.empty() ? fallbackFile : m_folder + "/" + name + ".lock"};
    int folderFd = -1;
    m_folder = FindPrivateFolder(folderFd);
    if (folderFd < 0) {
        // The database itself then: this process must never close it while SQLite has it open (closing
        // any descriptor of a file drops the process's fcntl locks on it), so it is kept until the end.
        const int fd = ::open(fallbackFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return {State::Acquired, fallbackFile};
        const State state = Lock(fd);
        if (state == State::Acquired)
            m_fd = fd;
        return {state, fallbackFile};
    }
    const std::string path = m_folder + "/" + name + ".lock";
    const int fd = ::openat(folderFd, (name + ".lock").c_str(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    ::close(folderFd);
    // Something that cannot serve as the lock (a link, a folder, a FIFO, a file of someone else's)
    // keeps the gate shut: it may have been put there to let a second copy in.
    if (fd < 0)
        return {State::Unusable, path};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::getuid() || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {State::Unusable, path};
    }
    const State state = Lock(fd);
    if (state == State::Acquired)
        m_fd = fd;
    return {state, path};
}
