#pragma once

#include "platform/Autostart.h"
#include "platform/xdg/DesktopEntry.h"

#include <map>
#include <vector>

// Start with the system for tests: keeps the entries in memory, records the calls and fails when told
// to.
class FakeAutostart final : public IAutostart {
public:
    // As the desktop's launchers decide.
    bool CanStart(const std::string& executablePath) const override {
        return LaunchersCanStart(executablePath);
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

    bool DesktopStartsEntries() const override { return desktopStartsEntries; }

    std::vector<std::string> calls;
    std::map<std::string, std::string> entries; // name -> the executable the entry starts
    bool failEnable = false;
    bool failDisable = false;
    bool desktopStartsEntries = true;
};
