#pragma once

#include <string>

// A lock held per user for the life of the process: the second copy of the program finds it taken.
// It goes away with the process however that ends.
class IInstanceGuard {
public:
    virtual ~IInstanceGuard() = default;
    // True when this process now holds the guard of that name; false when another copy holds it.
    virtual bool Acquire(const std::string& name) = 0;
};
