// The test of a step without a window, on the fake clock: the click comes 150 ms after the menu item,
// as a pass makes it; refused while the cycle runs and where nothing can click.
#include "controllers/ExecutionCycle.h"
#include "controllers/TestClick.h"
#include "support/FakeClock.h"
#include "support/fake/FakePointer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
struct Rows final : IStepRows {
    std::size_t RowCount() const override { return rows.size(); }
    StepRow RowAt(std::size_t row) const override { return rows[row]; }
    std::vector<StepRow> rows;
};

StepRow Step(const char* x, const char* y, const char* kind, const char* button) {
    StepRow row;
    row.record = {"1", "", x, y, "0", kind, button};
    return row;
}

class TestClickTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakePointer pointer;
    Rows rows;
    ExecutionCycle cycle{pointer, clock, rows};
    std::optional<QString> unavailable;
    std::vector<QString> said;
    BatchOptions batch;
    TestClick test{cycle, clock, unavailable, [this](const QString& text) { said.push_back(text); },
                   [this] { return batch; }};
};
using Kind = FakePointer::Kind;
} // namespace

TEST_F(TestClickTest, TheClickComesWhenTheMenuHasGone) {
    test.Test(Step("30", "40", "双击鼠标\\1", "右键\\0"));
    clock.Advance(std::chrono::milliseconds(149));
    EXPECT_TRUE(pointer.events.empty());
    EXPECT_TRUE(test.Waiting());
    clock.Advance(std::chrono::milliseconds(1));
    ASSERT_FALSE(pointer.events.empty());
    EXPECT_EQ(pointer.events.front().kind, Kind::Move);
    EXPECT_EQ(pointer.events.front().point, (ScreenPoint{30, 40}));
    const auto presses = std::count_if(pointer.events.begin(), pointer.events.end(),
                                       [](const auto& e) { return e.kind == Kind::Press; });
    EXPECT_EQ(presses, 2); // the step's own double click, right button
    EXPECT_EQ(pointer.events[1].button, PointerButton::Right);
    EXPECT_TRUE(said.empty());
}

TEST_F(TestClickTest, TheBatchOptionsAreThoseWhenTheClickComes) {
    test.Test(Step("1", "2", "双击鼠标\\1", "右键\\0"));
    batch = {true, false, false}; // ticked during the wait: single left clicks
    clock.Advance(std::chrono::milliseconds(150));
    const auto presses = std::count_if(pointer.events.begin(), pointer.events.end(),
                                       [](const auto& e) { return e.kind == Kind::Press; });
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(pointer.events[1].button, PointerButton::Left);
}

TEST_F(TestClickTest, NoClickWhileTheCycleRunsOrWhereNothingClicks) {
    rows.rows.push_back(Step("5", "5", "单击鼠标\\0", "左键\\1"));
    // A start during the wait: the click does not come.
    test.Test(Step("1", "2", "单击鼠标\\0", "左键\\1"));
    cycle.start(10, {});
    clock.Advance(std::chrono::milliseconds(150));
    EXPECT_TRUE(pointer.events.empty());
    // Asked while it runs: nothing waits.
    test.Test(Step("1", "2", "单击鼠标\\0", "左键\\1"));
    EXPECT_FALSE(test.Waiting());
    cycle.stop();
    unavailable = QStringLiteral("这里不能点击");
    test.Test(Step("1", "2", "单击鼠标\\0", "左键\\1"));
    EXPECT_FALSE(test.Waiting());
    clock.Advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(pointer.events.empty());
    EXPECT_EQ(said, (std::vector<QString>{QStringLiteral("这里不能点击")}));
}
