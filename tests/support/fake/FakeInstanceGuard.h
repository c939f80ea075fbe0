#pragma once

#include "platform/InstanceGuard.h"

#include <vector>

// A guard for tests: free unless told that another copy holds it or that the lock is unusable.
class FakeInstanceGuard final : public IInstanceGuard {
public:
    GuardOutcome Acquire(const std::string& name, const std::string& fallbackFile) override {
        lastName = name;
        lastFallback = fallbackFile;
        return {state, lockPath};
    }
    void ListenForRequests(std::function<HolderAnswer(const std::string&)> handler) override {
        onRequest = std::move(handler);
    }
    HolderAnswer AskHolder(const std::string& name, const std::string& request) override {
        asked.push_back({name, request});
        return holderAnswer;
    }

    GuardOutcome::State state = GuardOutcome::State::Acquired;
    std::string lockPath = "/run/user/1000/Pointrel.lock";
    std::string lastName, lastFallback;
    // The holder's side: a later copy's request, when the test calls it.
    std::function<HolderAnswer(const std::string&)> onRequest;
    // The asking side: what was sent to the holder, and what the holder answers.
    struct Asked {
        std::string name, request;
    };
    std::vector<Asked> asked;
    HolderAnswer holderAnswer{true, 0, {}};
};
