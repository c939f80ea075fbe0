#pragma once

// A clock that moves only when a test advances it: its timers fire in the order they fall due, each
// at its own moment, so a test sees exactly what happens at which time without sleeping.
#include "controllers/Clock.h"

#include <algorithm>
#include <vector>

class FakeClock final : public IClock {
public:
    TimePoint Now() const override { return m_now; }
    std::unique_ptr<ITimer> CreateTimer(bool singleShot) override {
        auto timer = std::make_unique<Timer>(*this, singleShot);
        m_timers.push_back(timer.get());
        return timer;
    }

    // Moves the clock forward, firing every timer that falls due on the way (those due now too).
    void Advance(std::chrono::milliseconds by) {
        const TimePoint until = m_now + by;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* t : m_timers)
                if (t->active && t->due <= until && (!next || t->due < next->due))
                    next = t;
            if (!next)
                break;
            m_now = std::max(m_now, next->due);
            if (next->singleShot)
                next->active = false;
            else
                next->due += std::max(next->interval, std::chrono::milliseconds(1));
            if (next->onTimeout)
                next->onTimeout();
        }
        m_now = until;
    }
    // Fires what is due now (a timer started with no interval).
    void RunDue() { Advance(std::chrono::milliseconds(0)); }
    // How many of its timers run: what costs something while nothing happens.
    std::size_t ActiveTimers() const {
        return static_cast<std::size_t>(
            std::count_if(m_timers.begin(), m_timers.end(), [](const Timer* t) { return t->active; }));
    }

private:
    struct Timer final : ITimer {
        Timer(FakeClock& clock, bool singleShot) : clock(clock), singleShot(singleShot) {}
        ~Timer() override { std::erase(clock.m_timers, this); }
        void Start(std::chrono::milliseconds by) override {
            interval = by;
            due = clock.m_now + by;
            active = true;
        }
        void Stop() override { active = false; }
        bool IsActive() const override { return active; }
        std::chrono::milliseconds Interval() const override { return interval; }

        FakeClock& clock;
        bool singleShot;
        bool active = false;
        std::chrono::milliseconds interval{0};
        TimePoint due;
    };

    TimePoint m_now{std::chrono::hours(1)};
    std::vector<Timer*> m_timers;
};
