/*
 * Implements the clock interfaces with std::chrono's steady clock and QTimer, whose timeouts need
 * a running Qt event loop.
 */
#include "controllers/Clock.h"

#include <QTimer>

namespace {
class SystemTimer final : public ITimer {
public:
    explicit SystemTimer(bool singleShot) {
        m_timer.setSingleShot(singleShot);
        m_timer.setTimerType(Qt::PreciseTimer);
        // The handler looks at onTimeout at each timeout, so the callback may be set or replaced
        // after the timer is made, and an unset one is skipped.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (onTimeout)
                onTimeout();
        });
    }
    // Starting an active QTimer restarts it with the new interval.
    void Start(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }
    std::chrono::milliseconds Interval() const override { return m_timer.intervalAsDuration(); }

private:
    QTimer m_timer;
};

class SystemClock final : public IClock {
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
    std::unique_ptr<ITimer> CreateTimer(bool singleShot) override {
        return std::make_unique<SystemTimer>(singleShot);
    }
};
} // namespace

std::unique_ptr<IClock> CreateSystemClock() {
    return std::make_unique<SystemClock>();
}
