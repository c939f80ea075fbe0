#include "platform/xdg/XdgAutostart.h"

#include "platform/xdg/DesktopEntry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string AutostartFolder() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/autostart";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/autostart";
    return {};
}

// Makes the folder and its parents as far as they are missing (mode 0700 for new ones).
bool MakeFolders(const std::string& path) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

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

std::string XdgAutostart::EntryPath(const std::string& name) {
    const std::string folder = AutostartFolder();
    return folder.empty() ? std::string() : folder + "/" + name + ".desktop";
}

bool XdgAutostart::Enable(const std::string& name, const std::string& executablePath) {
    const std::string folder = AutostartFolder();
    if (folder.empty() || !MakeFolders(folder))
        return false;
    const std::string path = folder + "/" + name + ".desktop";
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const bool written =
        WriteAll(fd, AutostartEntry(name, executablePath)) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // rename() replaces whatever stands at the path (a link included) and never follows a link.
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool XdgAutostart::Disable(const std::string& name) {
    const std::string path = EntryPath(name);
    if (path.empty() || ::unlink(path.c_str()) == 0)
        return true;
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0; // nothing there (any more) is what was asked for
}

bool XdgAutostart::IsEnabledFor(const std::string& name, const std::string& executablePath) const {
    const std::string path = EntryPath(name);
    const std::string expected = AutostartEntry(name, executablePath);
    // A link is not what Enable writes: it is replaced by the entry.
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    std::string content(expected.size() + 1, '\0'); // one byte more shows a longer file
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    content.resize(done);
    return content == expected;
}
