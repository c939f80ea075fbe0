#include "storage/ListFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

ListFileWrite Failed(int error) {
    return {ListFileWrite::Outcome::Failed, std::strerror(error)};
}
} // namespace

bool WriteAllTo(int fd, const std::string& bytes, std::string& reason) {
    if (WriteAll(fd, bytes))
        return true;
    reason = std::strerror(errno);
    return false;
}

ListFileWrite ReplaceListFile(const std::string& file,
                              const std::function<bool(std::string& bytes)>& produce) {
    // What stands at the name, looked at without opening it for writing: a pipe or a device would
    // block the writer or be replaced by a plain file.
    std::string target = file;
    mode_t mode = 0;
    if (const int probe = ::open(file.c_str(), O_PATH | O_CLOEXEC); probe >= 0) {
        struct stat info {};
        const int statError = ::fstat(probe, &info) == 0 ? 0 : errno;
        ::close(probe);
        if (statError != 0)
            return Failed(statError);
        if (!S_ISREG(info.st_mode))
            return {ListFileWrite::Outcome::NotPlainFile, {}};
        mode = info.st_mode & 07777;
        // Through a link: the file it names is replaced, and the link stays.
        if (char* real = ::realpath(file.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    } else if (errno != ENOENT) {
        return Failed(errno);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    std::string bytes;
    if (!produce(bytes))
        return {ListFileWrite::Outcome::Abandoned, {}};

    const std::size_t slash = target.rfind('/');
    std::string temporary = FolderOf(target) + "/." +
                            (slash == std::string::npos ? target : target.substr(slash + 1)) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return Failed(errno);
    int error = 0;
    if (!WriteAll(fd, bytes) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return Failed(error);
    }
    // The new name itself on the disk too.
    if (const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

ListFileRead ReadListFile(const std::string& file, std::size_t limit, std::string& bytes) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return ListFileRead::Unreadable;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return ListFileRead::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return ListFileRead::NotRegular;
    }
    if (static_cast<std::size_t>(info.st_size) > limit) {
        ::close(fd);
        return ListFileRead::TooLarge;
    }
    bytes.assign(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            // It grew since: up to the limit.
            if (bytes.size() >= limit + 1)
                break;
            bytes.resize(std::min(std::max<std::size_t>(bytes.size() * 2, 4096), limit + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return ListFileRead::Unreadable;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes.size() > limit ? ListFileRead::TooLarge : ListFileRead::Ok;
}
