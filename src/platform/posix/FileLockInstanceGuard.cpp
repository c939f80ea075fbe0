#include "platform/posix/FileLockInstanceGuard.h"

#include <QSocketNotifier>
#include <cerrno>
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
// A folder of the user's own that nobody else can write into (nor swap a file in).
bool IsPrivateFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}
} // namespace

FileLockInstanceGuard::~FileLockInstanceGuard() {
    m_notifier.reset();
    if (m_listener >= 0)
        ::close(m_listener);
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {
// The socket's address beside the lock; false when the path does not fit.
bool SocketAddress(const std::string& name, sockaddr_un& address) {
    const std::string folder = FileLockInstanceGuard::PrivateFolder();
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

void FileLockInstanceGuard::ListenForActivation(std::function<void()> onActivate) {
    m_onActivate = std::move(onActivate);
    sockaddr_un address{};
    if (m_fd < 0 || m_listener >= 0 || !SocketAddress(m_name, address))
        return;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return;
    // Only the holder of the lock gets here, so a socket file left by a killed copy can go.
    ::unlink(address.sun_path);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 4) != 0) {
        ::close(listener);
        return;
    }
    ::chmod(address.sun_path, 0600);
    m_listener = listener;
    m_notifier = std::make_unique<QSocketNotifier>(listener, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { AcceptActivation(); });
}

void FileLockInstanceGuard::AcceptActivation() {
    for (;;) {
        const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            return;
        ucred credentials{};
        socklen_t size = sizeof(credentials);
        const bool sameUser = ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
                              credentials.uid == ::getuid();
        ::close(peer);
        if (sameUser && m_onActivate)
            m_onActivate();
    }
}

bool FileLockInstanceGuard::ActivateHolder() {
    sockaddr_un address{};
    if (!SocketAddress(m_name, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

std::string FileLockInstanceGuard::PrivateFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && IsPrivateFolder(runtime))
        return runtime;
    const std::string home = HomeFolder();
    if (home.empty())
        return {};
    const std::string cache = home + "/.cache";
    ::mkdir(cache.c_str(), 0700);
    return IsPrivateFolder(cache) ? cache : std::string();
}

std::string FileLockInstanceGuard::LockPath(const std::string& name) {
    const std::string folder = PrivateFolder();
    return folder.empty() ? std::string() : folder + "/" + name + ".lock";
}

bool FileLockInstanceGuard::Acquire(const std::string& name) {
    if (m_fd >= 0)
        return true;
    m_name = name;
    const std::string path = LockPath(name);
    // No private folder at all (no home, no runtime folder): nobody else can bring that about, and
    // the user would be locked out of the program, so it runs unguarded.
    if (path.empty())
        return true;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        // Something stands at the lock's place that cannot be opened as a file (a link, a folder, a
        // file of someone else's): the gate stays shut.
        struct stat info {};
        return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::getuid() || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}
