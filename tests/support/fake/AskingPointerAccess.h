#pragma once

// A desktop that hands the pointer out only when asked, answering when the test says.
#include "platform/PointerAccess.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

struct AskingPointerAccess final : IPointerAccess {
    bool Granted() const override { return granted; }
    void Request(std::function<void(const QString&)> done) override { asked.push_back(std::move(done)); }
    void OnLost(std::function<void(const QString&)> lost) override { onLost = std::move(lost); }
    void KeepGrantIn(std::function<QString()>, std::function<void(const QString&)>) override {}
    // Answers every request that waits: granted when the refusal is empty.
    void Answer(const QString& refusal) {
        granted = refusal.isEmpty();
        auto waiting = std::move(asked);
        asked.clear();
        for (auto& done : waiting)
            done(refusal);
    }
    bool granted = false;
    std::vector<std::function<void(const QString&)>> asked;
    std::function<void(const QString&)> onLost;
};
