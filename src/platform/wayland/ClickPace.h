#pragma once

#include <chrono>

// How fast clicks may follow each other: at most `perSecond` on average, with bursts of up to `burst`
// at full speed after a pause long enough to have saved them up. A wlroots compositor drops a client
// that falls behind reading its events; the clicked window is the one that falls behind.
class ClickPace {
public:
    using Clock = std::chrono::steady_clock;
    ClickPace(int perSecond, int burst);
    // Takes the next click, wanted at `now`: how long it waits before it goes (zero within the pace).
    Clock::duration Take(Clock::time_point now);

private:
    Clock::duration m_interval;
    Clock::duration m_tolerance; // how far ahead of the average a burst may run
    Clock::time_point m_due{};   // when the next click is due at the average pace
};
