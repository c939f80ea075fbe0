#pragma once

#include "platform/Autostart.h"

#include <vector>

// Start with the system for tests: records the calls and fails when told to.
class FakeAutostart final : public IAutostart {
public:
    bool Enable(const std::string& name, const std::string& executablePath) override {
        calls.push_back("enable " + name + " " + executablePath);
        return !failEnable;
    }
    void Disable(const std::string& name) override { calls.push_back("disable " + name); }

    std::vector<std::string> calls;
    bool failEnable = false;
};
