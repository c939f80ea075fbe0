#include "platform/ExecutableFile.h"

#include <QCoreApplication>
#include <QFile>
#include <unistd.h>

namespace {
std::string ReadExecutableLink() {
    std::string buffer(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            break;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
    // No /proc: Qt's answer, right for every UTF-8 path.
    return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
}
} // namespace

std::string ExecutableFile() {
    // Once: should the file be replaced while the program runs, the link would name it "(deleted)".
    static const std::string path = ReadExecutableLink();
    return path;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
