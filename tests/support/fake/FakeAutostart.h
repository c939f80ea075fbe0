#pragma once

#include "platform/Autostart.h"
#ifdef _WIN32
#include "platform/win32/Win32Autostart.h"
#else
#include "platform/xdg/DesktopEntry.h"
#endif

#include <map>
#include <vector>

// Start with the system for tests: keeps the entries in memory, records the calls and fails when told
// to.
class FakeAutostart final : public IAutostart {
public:
    // As the system's own entry decides.
    bool CanStart(const std::string& executablePath) const override {
#ifdef _WIN32
        return Win32Autostart().CanStart(executablePath);
#else
        return LaunchersCanStart(executablePath);
#endif
    }
    bool Enable(const std::string& name, const std::string& executablePath) override {
        calls.push_back("enable " + name + " " + executablePath);
        if (failEnable)
            return false;
        entries[name] = executablePath;
        return true;
    }
    bool Disable(const std::string& name) override {
        calls.push_back("disable " + name);
        if (failDisable)
            return !entries.contains(name);
        entries.erase(name);
        return true;
    }
    bool IsEnabledFor(const std::string& name, const std::string& executablePath) const override {
        const auto entry = entries.find(name);
        return entry != entries.end() && entry->second == executablePath;
    }
    std::string Location(const std::string& name) const override {
        return "/home/user/.config/autostart/" + name + ".desktop";
    }

    bool DesktopStartsEntries() const override {
        return desktopStartsEntries;
    }

    std::vector<std::string> calls;
    std::map<std::string, std::string> entries; // name -> the executable the entry starts
    bool failEnable = false;
    bool failDisable = false;
    bool desktopStartsEntries = true;
};
