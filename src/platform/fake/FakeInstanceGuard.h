#pragma once

#include "platform/InstanceGuard.h"

// A guard for tests: free unless told that another copy holds it.
class FakeInstanceGuard final : public IInstanceGuard {
public:
    bool Acquire(const std::string& name) override {
        lastName = name;
        return !heldElsewhere;
    }
    void ListenForActivation(std::function<void()> handler) override { onActivate = std::move(handler); }
    bool ActivateHolder() override {
        ++activations;
        return true;
    }

    bool heldElsewhere = false;
    std::string lastName;
    std::function<void()> onActivate; // a later copy's request, when the test calls it
    int activations = 0;
};
