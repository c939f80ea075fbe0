#pragma once

#include <string>

// Start with the system: the user's per-user start-at-log-on entry for this program.
class IAutostart {
public:
    virtual ~IAutostart() = default;
    // Writes the entry that starts exactly this executable at log-on; false when it cannot be written.
    virtual bool Enable(const std::string& name, const std::string& executablePath) = 0;
    // Removes the entry; a failure is silent.
    virtual void Disable(const std::string& name) = 0;
};
