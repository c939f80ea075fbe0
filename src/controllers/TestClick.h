#pragma once

#include "controllers/Clock.h"
#include "rules/ExecutionRules.h"
#include "rules/StepRecord.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ExecutionCycle;

// The list menu's test of a step: the move and the click a pass would make, once the menu has left
// the screen (150 ms), so that the menu cannot take the click. Refused while the cycle runs; where
// nothing can click, the test says why as a start of the cycle does.
class TestClick final : public QObject {
    Q_OBJECT
public:
    // clickUnavailable: why nothing can click here, if so (read at each test). batch: the batch options the
    // check boxes hold when the click comes.
    TestClick(ExecutionCycle& cycle, IClock& clock, const std::optional<QString>& clickUnavailable,
              std::function<void(const QString&)> say, std::function<BatchOptions()> batch,
              QObject* parent = nullptr);
    ~TestClick() override;

    // A click already waiting gives way to this one.
    void Test(const StepRow& row);
    bool Waiting() const { return m_wait->IsActive(); }

private:
    ExecutionCycle& m_cycle;
    const std::optional<QString>& m_clickUnavailable;
    std::function<void(const QString&)> m_say;
    std::function<BatchOptions()> m_batch;
    std::unique_ptr<ITimer> m_wait;
    StepRow m_step;
};
