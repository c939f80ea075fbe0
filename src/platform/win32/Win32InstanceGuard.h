#pragma once

#include "platform/InstanceGuard.h"

#include <memory>
#include <string>

// The guard as a named mutex in the Global\ namespace, named after the account (its SID) and the data
// file's real path (links resolved, case folded, hashed): every way of naming the file meets the same
// guard, in any session of the same account, and the system drops it with the process however it
// ends. The channel is a named pipe of the same name that only this account may open (it owns it, its
// access list names it alone; remote clients are refused), and that a command uses only when it is
// served by its own account. A request is sent as its length (4 bytes,
// little-endian) and its bytes; the answer is keep-alive bytes while it is pending, then 'A', the
// length and "EXITCODE\nMESSAGE".
class Win32InstanceGuard final : public IInstanceGuard {
public:
    Win32InstanceGuard();
    ~Win32InstanceGuard() override;
    Win32InstanceGuard(const Win32InstanceGuard&) = delete;
    Win32InstanceGuard& operator=(const Win32InstanceGuard&) = delete;

    GuardOutcome Acquire(const std::string& name, const std::string& dataFile) override;
    void
    ListenForRequests(std::function<void(const std::string& request, HolderReply reply)> onRequest) override;
    HolderAnswer AskHolder(const std::string& name, const std::string& dataFile,
                           const std::string& request) override;

    // The same bounds as the POSIX channel.
    static constexpr std::size_t kRequestLimit = std::size_t{64} * 1024;
    static constexpr int kRequestTimeoutMs = 5000;
    static constexpr std::size_t kMaxPeers = 16;
    static constexpr int kConnectTimeoutMs = 3000;
    static constexpr int kSilenceTimeoutMs = 5000;
    static constexpr int kAnswerLimitMs = 10 * 60 * 1000;
    static constexpr char kKeepAlive = '\x16';

    // The guard's name for a program and data file (UTF-8), without the namespace: NAME-SID-HASH.
    static std::string GuardName(const std::string& name, const std::string& dataFile);

    // Whether a client's end of a pipe is served by the account (its SID as text): the pipe's owner
    // and the user of the process that serves it are both that account. A command sends nothing to a
    // pipe of the guard's name that is not its own account's.
    static bool ServedBy(void* pipe, const std::string& accountSid);
    // This process's account, as text (S-1-5-...).
    static std::string CurrentAccount();

    struct Shared;

private:
    void* m_mutex = nullptr;
    std::string m_guardName;
    std::shared_ptr<Shared> m_shared;
};
