#pragma once

#include "platform/InstanceGuard.h"

#include <string>

// The guard as an advisory lock (flock) on a file in the user's runtime folder. The kernel drops the
// lock with the process, also when it is killed, so nothing stale blocks the next start.
class FileLockInstanceGuard final : public IInstanceGuard {
public:
    FileLockInstanceGuard() = default;
    ~FileLockInstanceGuard() override;
    FileLockInstanceGuard(const FileLockInstanceGuard&) = delete;
    FileLockInstanceGuard& operator=(const FileLockInstanceGuard&) = delete;

    bool Acquire(const std::string& name) override;

    // The lock file for a name: $XDG_RUNTIME_DIR/NAME.lock, else /tmp/NAME-UID.lock.
    static std::string LockPath(const std::string& name);

private:
    int m_fd = -1;
};
