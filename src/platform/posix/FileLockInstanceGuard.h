#pragma once

#include "platform/InstanceGuard.h"

#include <QSocketNotifier>
#include <cstddef>
#include <list>
#include <memory>
#include <string>

// The guard as an advisory lock (flock) on a file in a folder that only the user can write, or on the
// database file when the user has no such folder. The kernel drops the lock with the process, also
// when it is killed, so nothing stale blocks the next start.
class FileLockInstanceGuard final : public IInstanceGuard {
public:
    FileLockInstanceGuard();
    ~FileLockInstanceGuard() override;
    FileLockInstanceGuard(const FileLockInstanceGuard&) = delete;
    FileLockInstanceGuard& operator=(const FileLockInstanceGuard&) = delete;

    // The lock is NAME.lock in PrivateFolder(); without such a folder it is the fallback file itself
    // (SQLite's locks are fcntl locks, which flock does not touch). A fallback file that cannot be
    // opened is no database either: the program ends at its database check, so there is nothing to
    // guard.
    GuardOutcome Acquire(const std::string& name, const std::string& fallbackFile) override;
    // A local socket beside the lock, in the same private folder; requests from another user are
    // refused by the folder and, should it be reached all the same, by the peer's credentials. A request
    // is everything a peer writes before it shuts its side; the answer is the exit code on a line of its
    // own, then the message.
    void ListenForRequests(std::function<HolderAnswer(const std::string& request)> onRequest) override;
    HolderAnswer AskHolder(const std::string& name, const std::string& request) override;

    // The most a request may hold, and how long a peer may take to send it.
    static constexpr std::size_t kRequestLimit = std::size_t{64} * 1024;
    static constexpr int kRequestTimeoutMs = 5000;

    // The user's private folder for the guard: a real folder (no link) of the user's own that nobody
    // else can write. $XDG_RUNTIME_DIR when it is one, else ~/.cache (made when missing), else the
    // program's own ~/.pointrel (made when missing). Never a folder shared with other users such as
    // /tmp. Empty when there is none: no home, or a home where none of them can be had.
    static std::string PrivateFolder();
    // The lock file for a name in that folder; empty when there is no folder.
    static std::string LockPath(const std::string& name);

private:
    struct Peer;
    void AcceptRequests();
    void ReadRequest(Peer& peer);
    void DropPeer(Peer& peer);

    int m_fd = -1;
    std::string m_name;
    std::string m_folder; // where the lock and the socket are; empty when the fallback file is locked
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<HolderAnswer(const std::string&)> m_onRequest;
    std::list<std::unique_ptr<Peer>> m_peers; // connections whose request is still arriving
};
