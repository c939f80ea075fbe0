#pragma once

#include "platform/InstanceGuard.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

// The guard as an advisory lock (flock) on the data file itself: every copy that opens that file,
// whatever its environment, meets the lock there. SQLite's own locks are fcntl locks, which flock does
// not touch. The kernel drops the lock with the process, also when it is killed, so nothing stale
// blocks the next start.
class FileLockInstanceGuard final : public IInstanceGuard {
public:
    FileLockInstanceGuard();
    ~FileLockInstanceGuard() override;
    FileLockInstanceGuard(const FileLockInstanceGuard&) = delete;
    FileLockInstanceGuard& operator=(const FileLockInstanceGuard&) = delete;

    // A data file that cannot be opened is no database either: the program ends at its database
    // check, so there is nothing to guard (Acquired, no lock held).
    GuardOutcome Acquire(const std::string& name, const std::string& dataFile) override;
    // A local socket (mode 0600) in the user's private folder, named after the data file; its path is
    // also written beside the data file (DATAFILE.channel), so that a command run where the private
    // folder is another one (no XDG_RUNTIME_DIR under cron, ssh or su) finds it. Requests from another
    // user are refused by the folder and by the peer's credentials; the command checks the holder's
    // credentials likewise. A request is everything a peer writes before it shuts its side; the answer
    // is the exit code on a line of its own, then the message, after keep-alive bytes while it is
    // pending.
    void
    ListenForRequests(std::function<void(const std::string& request, HolderReply reply)> onRequest) override;
    HolderAnswer AskHolder(const std::string& name, const std::string& dataFile,
                           const std::string& request) override;
    // The socket and the address beside the data file (unless that names another socket by now).
    void RemoveChannel() override;

    // The most a request may hold, and how long a peer may take to send it.
    static constexpr std::size_t kRequestLimit = std::size_t{64} * 1024;
    static constexpr int kRequestTimeoutMs = 5000;
    // Connections taken at once; more are answered at once that the copy is busy.
    static constexpr std::size_t kMaxPeers = 16;
    // How long a command tries to reach a holder, and how long it waits for a sign of life.
    static constexpr int kConnectTimeoutMs = 3000;
    static constexpr int kSilenceTimeoutMs = 5000;
    // However alive the holder, a command waits no longer than this for its answer.
    static constexpr int kAnswerLimitMs = 10 * 60 * 1000;
    // Sent while an answer is pending, once a second.
    static constexpr char kKeepAlive = '\x16';

    // The user's private folders for the socket, in the order they are tried: real folders (no link)
    // of the user's own that nobody else can write. $XDG_RUNTIME_DIR, /run/user/UID, ~/.cache,
    // ~/.pointrel; never a folder shared with other users such as /tmp.
    static std::vector<std::string> PrivateFolders();
    // The holder's choice: the first of them, the last two made when missing; empty when none.
    static std::string PrivateFolder();
    // The socket's file name for a program and data file.
    static std::string SocketName(const std::string& name, const std::string& dataFile);
    // Where the socket's path is written for other environments.
    static std::string AddressFile(const std::string& dataFile);

private:
    struct Peer;
    void AcceptRequests();
    void ReadRequest(Peer& peer);
    void Answer(std::uint64_t peerId, const HolderAnswer& answer);
    void DropPeer(Peer& peer);
    Peer* FindPeer(std::uint64_t id);

    int m_fd = -1;
    std::string m_name;
    std::string m_dataFile;
    std::string m_socketPath;
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_resumeAccepting; // after the descriptor table ran full
    std::function<void(const std::string&, HolderReply)> m_onRequest;
    std::list<std::unique_ptr<Peer>> m_peers; // connections not yet answered
    std::uint64_t m_nextPeerId = 1;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // replies after the guard's end do nothing
};
