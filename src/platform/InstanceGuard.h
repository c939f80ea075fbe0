#pragma once

#include <functional>
#include <string>

// What an attempt to take the guard found.
struct GuardOutcome {
    enum class State {
        Acquired,      // this process holds it now
        HeldElsewhere, // another copy holds it
        Unusable,      // the data file cannot carry the lock
    };
    State state = State::Acquired;
    // The file locked (raw bytes): the data file itself.
    std::string lockPath;
};

// What the running copy answered to a request; reached is false only when no copy holds the guard.
struct HolderAnswer {
    bool reached = false;
    int exitCode = 0;
    std::string message; // for the person who sent the request; empty when there is nothing to say
};

// How the holder answers a request: once, at once or later (a long import).
using HolderReply = std::function<void(const HolderAnswer& answer)>;

// A lock on the data file, held for the life of the process: a second copy on the same file finds it
// taken, whatever environment it runs in. It goes away with the process however that ends. Through it
// a later copy, or a command, can send the running one a request, on a channel that only the same user
// can reach.
class IInstanceGuard {
public:
    virtual ~IInstanceGuard() = default;
    // Takes the guard of the data file (raw bytes); name is the program's, for the channel.
    virtual GuardOutcome Acquire(const std::string& name, const std::string& dataFile) = 0;
    // For the holder: starts listening at once. onRequest runs on the main thread for every request
    // (raw bytes; empty from a copy that only asks the window to show itself) and calls reply once.
    virtual void
    ListenForRequests(std::function<void(const std::string& request, HolderReply reply)> onRequest) = 0;
    // Sends a request to the copy that holds the data file's guard and waits for the answer, never
    // without bound. reached is false when no copy holds it; a holder that cannot be reached or stops
    // answering gives exit code 1 and says so.
    virtual HolderAnswer AskHolder(const std::string& name, const std::string& dataFile,
                                   const std::string& request) = 0;
    // For the holder, at the exit (which ends the process where it stands): whatever the channel left
    // in the file system goes. Where it leaves nothing behind, nothing is done.
    virtual void RemoveChannel() {}
};
