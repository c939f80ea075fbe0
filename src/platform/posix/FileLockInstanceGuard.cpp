#include "platform/posix/FileLockInstanceGuard.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    if (m_fd >= 0)
        ::close(m_fd);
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
