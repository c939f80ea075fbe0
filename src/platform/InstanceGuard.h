#pragma once

#include <functional>
#include <string>

// What an attempt to take the guard found.
struct GuardOutcome {
    enum class State {
        Acquired,      // this process holds it now
        HeldElsewhere, // another copy holds it
        Unusable,      // something stands at the lock's place that cannot serve as the lock
    };
    State state = State::Acquired;
    // The lock file tried (raw bytes); what to check when it is unusable.
    std::string lockPath;
};

// A lock held per user for the life of the process: the second copy of the program finds it taken.
// It goes away with the process however that ends. Through it a later copy can ask the running one to
// show itself, on a channel that only the same user can reach.
class IInstanceGuard {
public:
    virtual ~IInstanceGuard() = default;
    // Takes the guard of that name. fallbackFile (raw bytes) is the file to lock when the user has no
    // private folder for the lock: the database, so that two copies on one file still exclude each other.
    virtual GuardOutcome Acquire(const std::string& name, const std::string& fallbackFile) = 0;
    // For the holder: onActivate runs on the main thread whenever a later copy asks it to show itself.
    virtual void ListenForActivation(std::function<void()> onActivate) = 0;
    // For a copy that lost: asks the holder to show itself. False when it cannot be reached.
    virtual bool ActivateHolder() = 0;
};
