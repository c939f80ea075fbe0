#include "controllers/TestClick.h"

#include "controllers/ExecutionCycle.h"

namespace {
// The test click waits until the menu has left the screen, so that it cannot take the click.
constexpr auto kTestClickDelay = std::chrono::milliseconds(150);
} // namespace

TestClick::TestClick(ExecutionCycle& cycle, IClock& clock, const std::optional<QString>& clickUnavailable,
                     std::function<void(const QString&)> say, std::function<BatchOptions()> batch,
                     QObject* parent)
    : QObject(parent), m_cycle(cycle), m_clickUnavailable(clickUnavailable), m_say(std::move(say)),
      m_batch(std::move(batch)), m_wait(clock.CreateTimer(true)) {
    m_wait->onTimeout = [this] {
        if (!m_cycle.Running())
            m_cycle.TestStep(m_step, m_batch());
    };
}

TestClick::~TestClick() = default;

void TestClick::Test(const StepRow& row) {
    if (m_cycle.Running())
        return;
    if (m_clickUnavailable) {
        m_say(*m_clickUnavailable);
        return;
    }
    m_step = row;
    m_wait->Start(kTestClickDelay);
}
