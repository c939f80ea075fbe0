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

// What the running copy answered to a request; reached is false when no running copy took it.
struct HolderAnswer {
    bool reached = false;
    int exitCode = 0;
    std::string message; // for the person who sent the request; empty when there is nothing to say
};

// A lock held per user for the life of the process: the second copy of the program finds it taken.
// It goes away with the process however that ends. Through it a later copy, or a command, can send the
// running one a request, on a channel that only the same user can reach.
class IInstanceGuard {
public:
    virtual ~IInstanceGuard() = default;
    // Takes the guard of that name. fallbackFile (raw bytes) is the file to lock when the user has no
    // private folder for the lock: the database, so that two copies on one file still exclude each other.
    virtual GuardOutcome Acquire(const std::string& name, const std::string& fallbackFile) = 0;
    // For the holder: onRequest runs on the main thread for every request (raw bytes; empty from a
    // copy that only asks the window to show itself) and gives the answer to send back.
    virtual void ListenForRequests(std::function<HolderAnswer(const std::string& request)> onRequest) = 0;
    // Sends a request to the copy that holds the guard of that name, whether or not this one tried to
    // take it, and waits for the answer.
    virtual HolderAnswer AskHolder(const std::string& name, const std::string& request) = 0;
};
