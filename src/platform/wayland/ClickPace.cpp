#include "platform/wayland/ClickPace.h"

#include <algorithm>

ClickPace::ClickPace(int perSecond, int burst)
    : m_interval(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
                 std::max(perSecond, 1)),
      m_tolerance(m_interval * (std::max(burst, 1) - 1)) {}

// A click is due one interval after the one before it, and may go up to a burst's worth of intervals
// ahead of that. After a pause the due time lies in the past: the pause counts from now, and the whole
// burst is there again.
ClickPace::Clock::duration ClickPace::Take(Clock::time_point now) {
    const Clock::time_point due = std::max(m_due, now);
    const Clock::time_point goes = std::max(now, due - m_tolerance);
    m_due = due + m_interval;
    return goes - now;
}
