#pragma once

#include "platform/InstanceGuard.h"

#include <QSocketNotifier>
#include <memory>
#include <string>

// The guard as an advisory lock (flock) on a file in a folder that only the user can write. The
// kernel drops the lock with the process, also when it is killed, so nothing stale blocks the next
// start.
class FileLockInstanceGuard final : public IInstanceGuard {
public:
    FileLockInstanceGuard() = default;
    ~FileLockInstanceGuard() override;
    FileLockInstanceGuard(const FileLockInstanceGuard&) = delete;
    FileLockInstanceGuard& operator=(const FileLockInstanceGuard&) = delete;

    bool Acquire(const std::string& name) override;
    // A local socket beside the lock, in the same private folder; requests from another user are
    // refused by the folder and, should it be reached all the same, by the peer's credentials.
    void ListenForActivation(std::function<void()> onActivate) override;
    bool ActivateHolder() override;

    // The user's private folder for the guard: $XDG_RUNTIME_DIR when it is the user's own and
    // nobody else can write it, else ~/.cache (made when missing) under the same conditions.
    // Never a folder shared with other users such as /tmp. Empty when there is no such folder.
    static std::string PrivateFolder();
    // The lock file for a name in that folder; empty when there is no folder.
    static std::string LockPath(const std::string& name);

private:
    void AcceptActivation();

    int m_fd = -1;
    std::string m_name;
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_onActivate;
};
