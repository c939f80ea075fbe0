#pragma once

#include <string>

// Start with the system: the user's per-user start-at-log-on entry for this program.
class IAutostart {
public:
    virtual ~IAutostart() = default;
    // Whether an entry can start the executable at that path at all (a launcher cannot start every
    // path); where not, Enable is not tried.
    virtual bool CanStart(const std::string& executablePath) const = 0;
    // Writes the entry that starts exactly this executable at log-on; false when it cannot be written.
    virtual bool Enable(const std::string& name, const std::string& executablePath) = 0;
    // Removes the entry; false when it is still there afterwards.
    virtual bool Disable(const std::string& name) = 0;
    // True when the entry is there and is the one Enable writes for this executable.
    virtual bool IsEnabledFor(const std::string& name, const std::string& executablePath) const = 0;
    // Where the entry is (raw bytes), for a person to see to it; empty when unknown.
    virtual std::string Location(const std::string& name) const = 0;
    // False where the desktop is known not to start the entries at log-on (sway).
    virtual bool DesktopStartsEntries() const = 0;
};
