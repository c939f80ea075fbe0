#pragma once

#include "platform/HotKeys.h"

// Hot keys for tests: Press(n) acts as a press of Fn would.
class FakeHotKeys final : public IHotKeys {
public:
    std::vector<std::string> Register(std::function<void(int)> onHotKey) override {
        m_onHotKey = std::move(onHotKey);
        ++registrations;
        return taken;
    }
    void Unregister() override { m_onHotKey = nullptr; }
    void Press(int functionKey) {
        if (m_onHotKey)
            m_onHotKey(functionKey);
    }
    bool Registered() const { return static_cast<bool>(m_onHotKey); }
    bool GrabbedFromDisplay() const override { return grabbedFromDisplay; }

    std::vector<std::string> taken; // what Register reports as held elsewhere
    int registrations = 0;
    bool grabbedFromDisplay = false; // as X11's grabs: the keys reach the program whatever has the focus

private:
    std::function<void(int)> m_onHotKey;
};
