// The execution cycle without a window: the clock is the test's, the pointer records what it is told.
#include "controllers/ExecutionCycle.h"
#include "platform/Pointer.h"
#include "platform/PointerAccess.h"
#include "support/FakeClock.h"
#include "support/fake/AskingPointerAccess.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;

struct Rows final : IStepRows {
    std::vector<StepRow> rows;
    std::size_t RowCount() const override { return rows.size(); }
    StepRow RowAt(std::size_t row) const override { return rows[row]; }
    void Add(const std::string& x, const std::string& delay, const std::string& kind = "单击鼠标\\0") {
        rows.push_back(StepRow{"", StepRecord{"", "", x, "5", delay, kind, "左键\\1"}, 0});
    }
};

// What a window under the pointer receives: each press with the x it landed at and when.
struct RecordingPointer final : IPointer {
    explicit RecordingPointer(const FakeClock& clock) : clock(clock) {}
    bool Position(ScreenPoint& out) override {
        out = at;
        return true;
    }
    bool WindowAt(ScreenPoint) override { return true; }
    bool MoveTo(ScreenPoint point) override {
        at = point;
        return !fails(Failing::Move);
    }
    bool Press(PointerButton) override {
        if (fails(Failing::Press))
            return false;
        presses.push_back({at.x, clock.Now() - start});
        if (onPress)
            onPress();
        return true;
    }
    bool Release(PointerButton) override { return !fails(Failing::Release); }
    bool WaitUntilDelivered(PointerButton) override { return !fails(Failing::Wait); }

    // Which of the pointer's calls fails from the click at x = failFromX on.
    enum class Failing { None, Move, Press, Release, Wait };
    Failing failing = Failing::None;
    int failFromX = 0;
    bool fails(Failing call) const { return failing == call && at.x >= failFromX; }

    struct Landed {
        int x;
        IClock::TimePoint::duration when;
        friend bool operator==(const Landed&, const Landed&) = default;
    };
    const FakeClock& clock;
    IClock::TimePoint start = clock.Now();
    ScreenPoint at;
    std::vector<Landed> presses;
    std::function<void()> onPress;
};

using AskingAccess = AskingPointerAccess;

class Cycle : public ::testing::Test {
protected:
    FakeClock clock;
    Rows rows;
    RecordingPointer pointer{clock};
    ExecutionCycle cycle{pointer, clock, rows};
};
} // namespace

TEST_F(Cycle, APassComesOnePeriodAfterTheStartAndEachRowWaitsItsDelayAfterTheOneBefore) {
    rows.Add("1", "0");
    rows.Add("2", "1");
    rows.Add("3", "2", "双击鼠标\\1");
    rows.Add("4", "0");
    cycle.start(5, {});
    clock.Advance(4999ms);
    EXPECT_TRUE(pointer.presses.empty());
    clock.Advance(10s);
    using P = RecordingPointer::Landed;
    EXPECT_EQ(
        pointer.presses,
        (std::vector<P>{
            {1, 5s}, {2, 6s}, {3, 8s}, {3, 8s}, {4, 8s}, {1, 10s}, {2, 11s}, {3, 13s}, {3, 13s}, {4, 13s}}));
}

TEST_F(Cycle, AStopBetweenTwoClicksEndsThePassThereAndNothingFollows) {
    rows.Add("1", "0");
    rows.Add("2", "2");
    int finished = 0;
    QObject::connect(&cycle, &ExecutionCycle::passFinished, [&] { ++finished; });
    cycle.start(3, {});
    clock.Advance(4s); // the first click, then the wait for the second
    ASSERT_TRUE(cycle.PassActive());
    cycle.stop();
    EXPECT_FALSE(cycle.PassActive());
    EXPECT_FALSE(cycle.Running());
    EXPECT_FALSE(cycle.SwitchedOn());
    EXPECT_EQ(finished, 1);
    clock.Advance(60s);
    EXPECT_EQ(pointer.presses.size(), 1u);
}

TEST_F(Cycle, ACutFromInsideAClickLetsThatClickEndButNoOtherBegin) {
    rows.Add("1", "0", "双击鼠标\\1");
    rows.Add("2", "0");
    pointer.onPress = [&] { cycle.cut(); };
    cycle.start(1, {});
    clock.Advance(1s);
    // The double click is one: both its presses go out; the next row never comes.
    ASSERT_EQ(pointer.presses.size(), 2u);
    EXPECT_EQ(pointer.presses[1].x, 1);
    EXPECT_TRUE(cycle.Running()); // a cut is no stop: the next period comes
}

TEST_F(Cycle, TicksDuringAPassMergeIntoOneMorePassRightAfterItAndSecondsCountOn) {
    // Period 2 s, a pass of 3 s: the tick at 4 s falls into the first pass and waits for its end.
    rows.Add("1", "0");
    rows.Add("2", "1");
    rows.Add("3", "1");
    rows.Add("4", "1");
    std::vector<int> seconds;
    QObject::connect(&cycle, &ExecutionCycle::secondsChanged, [&](int s) { seconds.push_back(s); });
    cycle.start(2, {});
    clock.Advance(5s + 500ms);
    // Pass 1 runs from 2 s to 5 s; pass 2 starts at 5 s, the moment pass 1 ends.
    using P = RecordingPointer::Landed;
    EXPECT_EQ(pointer.presses, (std::vector<P>{{1, 2s}, {2, 3s}, {3, 4s}, {4, 5s}, {1, 5s}}));
    EXPECT_TRUE(cycle.PassActive());
    // Seconds count every second and start again when a pass ends.
    EXPECT_EQ(seconds, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(cycle.Seconds(), 0);
}

TEST_F(Cycle, BatchOptionsDecideEveryClickOfTheRun) {
    rows.Add("1", "0", "单击鼠标\\0");
    cycle.start(1, BatchOptions{true, true, true});
    clock.Advance(1s);
    EXPECT_EQ(pointer.presses.size(), 2u); // batch double click
}

TEST_F(Cycle, PeriodsBeyondThirtyTwoBitMillisecondsAreCappedAndZeroIsNoBusyLoop) {
    cycle.start(2147483647, {});
    EXPECT_EQ(cycle.PeriodInterval(), std::chrono::milliseconds(kMaxTimerSeconds * 1000LL));
    cycle.start(0, {});
    EXPECT_EQ(cycle.PeriodInterval(), std::chrono::milliseconds(kMinimumTimerMilliseconds));
}

TEST_F(Cycle, ItCountsPassesAndTheSecondsToTheNextOne) {
    // Period 5 s; the second row waits 7 s, so a pass overruns the period and the next one waits for it.
    rows.Add("1", "0");
    rows.Add("2", "7");
    EXPECT_EQ(cycle.SecondsToNextPass(), 0); // idle
    cycle.start(5, {});
    EXPECT_EQ(cycle.PassesSinceStart(), 0);
    EXPECT_EQ(cycle.SecondsToNextPass(), 5);
    clock.Advance(1500ms);
    EXPECT_EQ(cycle.SecondsToNextPass(), 4); // 3.5 s, rounded up
    clock.Advance(3500ms);                   // the first pass begins, waiting on row 2
    EXPECT_EQ(cycle.PassesSinceStart(), 1);
    EXPECT_EQ(cycle.SecondsToNextPass(), 5);
    clock.Advance(5s); // a tick during the pass: the next pass starts when this one ends
    EXPECT_EQ(cycle.SecondsToNextPass(), 0);
    clock.Advance(2s); // the pass ends at 12 s; the waiting tick starts the second at once
    EXPECT_EQ(cycle.PassesSinceStart(), 2);
    EXPECT_EQ(cycle.SecondsToNextPass(), 3); // the period's own tick at 15 s
    cycle.stop();
    EXPECT_EQ(cycle.SecondsToNextPass(), 0);
    cycle.start(5, {});
    EXPECT_EQ(cycle.PassesSinceStart(), 0); // counted from each start
}

TEST_F(Cycle, OneStepsClickIsMadeAsAPassMakesIt) {
    rows.Add("40", "3", "双击鼠标\\1");
    cycle.ClickStep(rows.rows[0], {});
    // At once (no delay waited), twice for a double click.
    EXPECT_EQ(pointer.presses, (std::vector<RecordingPointer::Landed>{{40, 0s}, {40, 0s}}));
    cycle.ClickStep(rows.rows[0], BatchOptions{true, false, false}); // batch: a single click
    EXPECT_EQ(pointer.presses.size(), 3u);
    EXPECT_FALSE(cycle.Running());
}

class CycleAskingForThePointer : public Cycle {
protected:
    CycleAskingForThePointer() {
        cycle.SetPointerAccess(&access);
        QObject::connect(&cycle, &ExecutionCycle::pointerRefused, [this](const QString& why) {
            refusals.push_back(why);
            switchedOnWhenRefused = cycle.SwitchedOn();
        });
        rows.Add("1", "0");
    }
    AskingAccess access;
    std::vector<QString> refusals;
    bool switchedOnWhenRefused = false;
};

TEST_F(CycleAskingForThePointer, TheFirstPassComesAPeriodAfterTheGrantNotBefore) {
    cycle.start(2, {});
    ASSERT_EQ(access.asked.size(), 1u);
    EXPECT_TRUE(cycle.SwitchedOn());
    EXPECT_TRUE(cycle.WaitingForPointer());
    clock.Advance(10s); // the person reads the dialog
    EXPECT_TRUE(pointer.presses.empty());
    access.Answer({});
    EXPECT_FALSE(cycle.WaitingForPointer());
    clock.Advance(1999ms);
    EXPECT_TRUE(pointer.presses.empty());
    clock.Advance(1ms);
    EXPECT_EQ(pointer.presses.size(), 1u);
    // Granted for the run: a later start asks nothing.
    cycle.stop();
    cycle.start(2, {});
    EXPECT_TRUE(access.asked.empty());
    clock.Advance(2s);
    EXPECT_EQ(pointer.presses.size(), 2u);
}

TEST_F(CycleAskingForThePointer, ARefusalIsSaidWhileSwitchedOnAndNothingClicks) {
    cycle.start(2, {});
    access.Answer(QStringLiteral("refused"));
    ASSERT_EQ(refusals, std::vector<QString>{QStringLiteral("refused")});
    EXPECT_TRUE(switchedOnWhenRefused); // the receiver stops it as F2 does
    EXPECT_FALSE(cycle.Running());
    clock.Advance(10s);
    EXPECT_TRUE(pointer.presses.empty());
    // The next start asks again.
    cycle.stop();
    cycle.start(2, {});
    EXPECT_EQ(access.asked.size(), 1u);
}

TEST_F(CycleAskingForThePointer, AStopWhileAskingHoldsALaterGrant) {
    cycle.start(2, {});
    cycle.stop();
    access.Answer({});
    clock.Advance(10s);
    EXPECT_TRUE(pointer.presses.empty());
    EXPECT_FALSE(cycle.Running());
    EXPECT_TRUE(refusals.empty());
}

TEST_F(CycleAskingForThePointer, ThePointerTakenAwayIsSaidOnlyWhileSwitchedOn) {
    cycle.start(2, {});
    access.Answer({});
    clock.Advance(2s);
    ASSERT_EQ(pointer.presses.size(), 1u);
    access.onLost(QStringLiteral("ended"));
    EXPECT_EQ(refusals, std::vector<QString>{QStringLiteral("ended")});
    cycle.stop();
    access.onLost(QStringLiteral("ended"));
    EXPECT_EQ(refusals.size(), 1u);
}

TEST_F(CycleAskingForThePointer, TheTestOfAStepClicksOnceGrantedOrSaysWhyNot) {
    cycle.TestStep(rows.rows[0], {});
    EXPECT_TRUE(pointer.presses.empty());
    access.Answer(QStringLiteral("cancelled"));
    EXPECT_TRUE(pointer.presses.empty());
    EXPECT_EQ(refusals, std::vector<QString>{QStringLiteral("cancelled")});
    EXPECT_FALSE(switchedOnWhenRefused);
    cycle.TestStep(rows.rows[0], {});
    access.Answer({});
    EXPECT_EQ(pointer.presses.size(), 1u);
    cycle.TestStep(rows.rows[0], {}); // granted: at once
    EXPECT_EQ(pointer.presses.size(), 2u);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// A click the pointer cannot make (the display gone, the virtual pointer withdrawn) ends the cycle there
// and says so once; a wait for delivery that runs out is no failure (a button held by hand).
TEST_F(Cycle, AFailingClickStopsTheCycleAndAWaitThatRunsOutDoesNot) {
    using F = RecordingPointer::Failing;
    for (const F failing : {F::Move, F::Press, F::Release}) {
        RecordingPointer failingPointer{clock};
        ExecutionCycle failingCycle{failingPointer, clock, rows};
        rows.rows.clear();
        rows.Add("1", "0");
        rows.Add("2", "0");
        rows.Add("3", "0");
        failingPointer.failing = failing;
        failingPointer.failFromX = 2;
        int failures = 0;
        QObject::connect(&failingCycle, &ExecutionCycle::clickFailed, [&] { ++failures; });
        failingCycle.start(5, {});
        clock.Advance(20s);
        EXPECT_EQ(failures, 1) << static_cast<int>(failing);
        EXPECT_FALSE(failingCycle.Running()) << static_cast<int>(failing);
        EXPECT_FALSE(failingCycle.PassActive()) << static_cast<int>(failing);
        const std::size_t before = failing == F::Release ? 2 : 1; // the press of x = 2 was made
        EXPECT_EQ(failingPointer.presses.size(), before) << static_cast<int>(failing);
    }
    rows.rows.clear();
    rows.Add("1", "0");
    rows.Add("2", "0");
    pointer.failing = F::Wait;
    int failures = 0;
    QObject::connect(&cycle, &ExecutionCycle::clickFailed, [&] { ++failures; });
    cycle.start(5, {});
    clock.Advance(10s);
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(cycle.Running());
    EXPECT_EQ(pointer.presses.size(), 4u);
}
