// The pace of the Wayland pointer's presses: a burst at full speed, then the average, and the burst
// back after a pause.
#include "platform/wayland/ClickPace.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
// Takes `count` presses wanted back to back from `start`, each going when the pace lets it: when the
// last one went.
ClickPace::Clock::time_point TakeAll(ClickPace& pace, ClickPace::Clock::time_point start, int count) {
    auto now = start;
    for (int i = 0; i < count; ++i)
        now += pace.Take(now);
    return now;
}
} // namespace

TEST(ClickPace, ABurstGoesAtFullSpeedThenThePressesKeepTheAverage) {
    const struct {
        int perSecond, burst, presses;
        ClickPace::Clock::duration lastGoesAfter;
    } cases[] = {
        {1000, 1000, 1000, 0ms},    // the burst: none waits
        {1000, 1000, 1001, 1ms},    // the first one past it waits an interval
        {1000, 1000, 5000, 4000ms}, // beyond the burst, one a millisecond
        {100, 10, 110, 1000ms},     // another pace: 10 at once, then 100 a second
        {1000, 1, 3, 2ms},          // no burst: every press keeps the interval
    };
    for (const auto& c : cases) {
        ClickPace pace(c.perSecond, c.burst);
        const ClickPace::Clock::time_point start{100s};
        EXPECT_EQ(TakeAll(pace, start, c.presses) - start, c.lastGoesAfter)
            << c.presses << " presses at " << c.perSecond << " a second, bursts of " << c.burst;
    }
}

TEST(ClickPace, APauseBringsTheBurstBackInProportion) {
    ClickPace pace(1000, 1000);
    auto now = TakeAll(pace, ClickPace::Clock::time_point{100s}, 3000); // the burst spent, two seconds on
    // 300 ms without presses save 300 of them, and not more.
    now += 300ms;
    EXPECT_EQ(TakeAll(pace, now, 300) - now, 0ms);
    EXPECT_GT(pace.Take(now), 0ms);
    // A long pause saves the whole burst, never more.
    now += 60s;
    EXPECT_EQ(TakeAll(pace, now, 1000) - now, 0ms);
    EXPECT_EQ(pace.Take(now), 1ms);
}
