#pragma once

#include "platform/Autostart.h"

// The XDG autostart folder: $XDG_CONFIG_HOME/autostart, else ~/.config/autostart, one file
// NAME.desktop. The file is written whole or not at all: a temporary file renamed into place.
class XdgAutostart final : public IAutostart {
public:
    bool CanStart(const std::string& executablePath) const override;
    bool Enable(const std::string& name, const std::string& executablePath) override;
    bool Disable(const std::string& name) override;
    bool IsEnabledFor(const std::string& name, const std::string& executablePath) const override;
    std::string Location(const std::string& name) const override { return EntryPath(name); }
    bool DesktopStartsEntries() const override;

    // The entry's path for a name; empty when neither the config folder nor a home is known.
    static std::string EntryPath(const std::string& name);
};
