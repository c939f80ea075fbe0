/*
 * Keeps the start at log-on as one file per name, which is itself the whole state: nothing is
 * cached between calls. IsEnabledFor compares the file with the text Enable would write now, so an
 * entry for another path, or one edited by hand, reads as not enabled.
 */
#include "platform/xdg/XdgAutostart.h"

#include "platform/xdg/DesktopEntry.h"
#include "platform/xdg/EntryFile.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string AutostartFolder() {
    // A relative or empty value is passed over and HOME decides instead.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/autostart";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/autostart";
    return {};
}
} // namespace

std::string XdgAutostart::EntryPath(const std::string& name) {
    const std::string folder = AutostartFolder();
    return folder.empty() ? std::string() : folder + "/" + name + ".desktop";
}

bool XdgAutostart::CanStart(const std::string& executablePath) const {
    return LaunchersCanStart(executablePath);
}

bool XdgAutostart::Enable(const std::string& name, const std::string& executablePath) {
    const std::string folder = AutostartFolder();
    return !folder.empty() &&
           EntryFile::Write(folder, folder + "/" + name + ".desktop", AutostartEntry(name, executablePath));
}

bool XdgAutostart::Disable(const std::string& name) {
    const std::string path = EntryPath(name);
    // With no folder known there is no entry to remove, which counts as success.
    if (path.empty() || ::unlink(path.c_str()) == 0)
        return true;
    struct stat info {};
    // lstat rather than stat, so that a link left dangling still counts as present.
    return ::lstat(path.c_str(), &info) != 0; // nothing there (any more) is what was asked for
}

bool XdgAutostart::IsEnabledFor(const std::string& name, const std::string& executablePath) const {
    return EntryFile::Holds(EntryPath(name), AutostartEntry(name, executablePath));
}

bool XdgAutostart::DesktopStartsEntries() const {
    // sway leaves autostart entries to a separate tool; its config has to start the program.
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    // The variable may hold several names separated by colons, hence the search within it.
    if (desktop && std::string_view(desktop).find("sway") != std::string_view::npos)
        return false;
    return std::getenv("SWAYSOCK") == nullptr;
}
