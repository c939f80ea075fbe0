/*
 * Replaces a text file as a whole and checks whether a file already holds a given text. Write
 * makes the folder, fills a temporary file beside the target and renames it into place, so a
 * reader finds either the old content or the new.
 */
#include "platform/xdg/EntryFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

bool EntryFile::MakeFolders(const std::string& folder) {
    // Starts at 1 so that a leading slash is not taken for an empty name: "/a/b" makes "/a" and
    // then "/a/b".
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also what mkdir reports for a plain file, so the end result is checked here.
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool EntryFile::Write(const std::string& folder, const std::string& path, const std::string& content) {
    if (folder.empty() || !MakeFolders(folder))
        return false;
    // Beside the target, because rename cannot cross file systems.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file with mode 0600, hence the fchmod. The fsync comes before the rename
    // so that the new name does not appear ahead of its data after a crash.
    const bool written = WriteAll(fd, content) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // rename() replaces whatever stands at the path (a link included) and never follows a link.
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool EntryFile::Holds(const std::string& path, const std::string& content) {
    // A link is not what Write makes.
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    std::string found(content.size() + 1, '\0'); // one byte more shows a longer file
    std::size_t done = 0;
    while (done < found.size()) {
        const ssize_t n = ::read(fd, found.data() + done, found.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // For a content of 100 bytes and a file of 150, 101 are read and the sizes differ.
    found.resize(done);
    return found == content;
}
