#pragma once

#include "platform/InstanceGuard.h"

// A guard for tests: free unless told that another copy holds it.
class FakeInstanceGuard final : public IInstanceGuard {
public:
    bool Acquire(const std::string& name) override {
        lastName = name;
        return !heldElsewhere;
    }

    bool heldElsewhere = false;
    std::string lastName;
};
