#pragma once

#include "platform/HotKeys.h"

// The hot keys of a session that lets no program take global keys: F1 to F4 do nothing there. No other
// program holds them, so none is reported as taken.
class NoHotKeys final : public IHotKeys {
public:
    std::vector<std::string> Register(std::function<void(int)>) override { return {}; }
    void Unregister() override {}
};
