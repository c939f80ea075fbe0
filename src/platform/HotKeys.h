#pragma once

#include <functional>
#include <string>
#include <vector>

// Global hot keys: the bare function keys F1 to F4, whatever lock keys are on, while any
// application has the focus.
class IHotKeys {
public:
    virtual ~IHotKeys() = default;
    // Takes F1 to F4 for this program; onHotKey gets 1 to 4 once per physical press (a held key acts
    // once). Returns the names of the keys another program holds already, which do nothing here.
    virtual std::vector<std::string> Register(std::function<void(int functionKey)> onHotKey) = 0;
    // Gives the keys back.
    virtual void Unregister() = 0;
    // True where the keys are grabbed from the display server (X11): a press then reaches this program
    // through the grab whatever window has the focus, its own included, and nothing else may act on it.
    virtual bool GrabbedFromDisplay() const { return false; }
};
