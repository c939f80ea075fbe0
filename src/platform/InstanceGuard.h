#pragma once

#include <functional>
#include <string>

// A lock held per user for the life of the process: the second copy of the program finds it taken.
// It goes away with the process however that ends. Through it a later copy can ask the running one to
// show itself, on a channel that only the same user can reach.
class IInstanceGuard {
public:
    virtual ~IInstanceGuard() = default;
    // True when this process now holds the guard of that name; false when another copy holds it.
    virtual bool Acquire(const std::string& name) = 0;
    // For the holder: onActivate runs on the main thread whenever a later copy asks it to show itself.
    virtual void ListenForActivation(std::function<void()> onActivate) = 0;
    // For a copy that lost: asks the holder to show itself. False when it cannot be reached.
    virtual bool ActivateHolder() = 0;
};
