#pragma once

#include "platform/InstanceGuard.h"

// A guard for tests: free unless told that another copy holds it or that the lock is unusable.
class FakeInstanceGuard final : public IInstanceGuard {
public:
    GuardOutcome Acquire(const std::string& name, const std::string& fallbackFile) override {
        lastName = name;
        lastFallback = fallbackFile;
        return {state, lockPath};
    }
    void ListenForActivation(std::function<void()> handler) override { onActivate = std::move(handler); }
    bool ActivateHolder() override {
        ++activations;
        return true;
    }

    GuardOutcome::State state = GuardOutcome::State::Acquired;
    std::string lockPath = "/run/user/1000/Pointrel.lock";
    std::string lastName, lastFallback;
    std::function<void()> onActivate; // a later copy's request, when the test calls it
    int activations = 0;
};
