#pragma once

#include "platform/Autostart.h"

// The per-user Run key: HKCU\Software\Microsoft\Windows\CurrentVersion\Run, one value under the
// program's name holding the executable's path in quotes (an unquoted path with blanks would run
// whatever program its first word names).
class Win32Autostart final : public IAutostart {
public:
    bool Enable(const std::string& name, const std::string& executablePath) override;
    bool Disable(const std::string& name) override;
    bool IsEnabledFor(const std::string& name, const std::string& executablePath) const override;
    std::string Location(const std::string& name) const override;
    bool DesktopStartsEntries() const override { return true; }
    bool CanStart(const std::string& executablePath) const override;

    // What the value holds for an executable (UTF-8).
    static std::string Command(const std::string& executablePath);
};
