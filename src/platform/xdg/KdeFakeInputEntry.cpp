#include "platform/xdg/KdeFakeInputEntry.h"

#include "platform/xdg/DesktopEntry.h"
#include "platform/xdg/EntryFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
std::string ApplicationsFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::string(data) + "/applications";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/applications";
    return {};
}

// FNV-1a: a short stable name for the path, the same at every start.
std::string PathHash(const std::string& path) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}
} // namespace

std::string KdeFakeInputEntry::PathFor(const std::string& executablePath) {
    const std::string folder = ApplicationsFolder();
    return folder.empty() ? std::string() : folder + "/pointrel-" + PathHash(executablePath) + ".desktop";
}

KdeFakeInputEntry::Outcome KdeFakeInputEntry::Ensure(const std::string& name,
                                                     const std::string& executablePath) {
    // kwin reads the Exec line as a shell would: a "%" or a backslash in the path would not survive it.
    if (executablePath.empty() || !LaunchersCanStart(executablePath))
        return Outcome::NotWritten;
    const std::string path = PathFor(executablePath);
    const std::string entry = FakeInputEntry(name, executablePath);
    if (path.empty())
        return Outcome::NotWritten;
    if (EntryFile::Holds(path, entry))
        return Outcome::AlreadyThere;
    return EntryFile::Write(ApplicationsFolder(), path, entry) ? Outcome::Written : Outcome::NotWritten;
}
