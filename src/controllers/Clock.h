#pragma once

#include <chrono>
#include <functional>
#include <memory>

// A timer of the clock that made it: it runs its callback on the event loop's thread when due.
class ITimer {
public:
    virtual ~ITimer() = default;
    // Starts anew: first due one interval from now; again every interval unless single-shot.
    virtual void Start(std::chrono::milliseconds interval) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual std::chrono::milliseconds Interval() const = 0;

    std::function<void()> onTimeout;
};

// Time as the controllers see it: the present moment and timers. The program uses the system's
// steady clock and the event loop's precise timers; tests advance a clock of their own instead of
// sleeping.
class IClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~IClock() = default;
    virtual TimePoint Now() const = 0;
    virtual std::unique_ptr<ITimer> CreateTimer(bool singleShot) = 0;
};

// The steady clock and Qt's precise timers.
std::unique_ptr<IClock> CreateSystemClock();
