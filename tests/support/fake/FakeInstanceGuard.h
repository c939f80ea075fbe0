#pragma once

#include "platform/InstanceGuard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <optional>
#include <vector>

// A guard for tests: free unless told that another copy holds it or that the lock is unusable.
class FakeInstanceGuard final : public IInstanceGuard {
public:
    GuardOutcome Acquire(const std::string& name, const std::string& dataFile) override {
        lastName = name;
        lastFallback = dataFile;
        if (!nextStates.empty()) {
            state = nextStates.front();
            nextStates.erase(nextStates.begin());
        }
        return {state, lockPath.empty() ? dataFile : lockPath};
    }
    void ListenForRequests(std::function<void(const std::string&, HolderReply)> handler) override {
        handle = handler;
        // A later copy's request as the test sends it: the answer, once the holder has given it (the
        // event loop runs meanwhile, as it does for a real peer), or none after ten seconds.
        onRequest = [this](const std::string& request) {
            std::optional<HolderAnswer> answer;
            handle(request, [&answer](const HolderAnswer& given) { answer = given; });
            QElapsedTimer waited;
            waited.start();
            while (!answer && waited.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return answer.value_or(HolderAnswer{});
        };
    }
    HolderAnswer AskHolder(const std::string& name, const std::string& dataFile,
                           const std::string& request) override {
        asked.push_back({name, request, dataFile});
        return holderAnswer;
    }

    GuardOutcome::State state = GuardOutcome::State::Acquired;
    std::vector<GuardOutcome::State> nextStates; // taken one per Acquire before `state` stays
    std::string lockPath;                        // the data file unless set
    std::string lastName, lastFallback;
    // The holder's side.
    std::function<void(const std::string&, HolderReply)> handle;
    std::function<HolderAnswer(const std::string&)> onRequest;
    // The asking side: what was sent to the holder, and what the holder answers.
    struct Asked {
        std::string name, request, dataFile;
    };
    std::vector<Asked> asked;
    HolderAnswer holderAnswer{true, 0, {}};
};
