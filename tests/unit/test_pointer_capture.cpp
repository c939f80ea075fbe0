// Pointer capture without a window, on the fake clock: with the pointer's position read directly, and
// through an overlay.
#include "controllers/PointerCapture.h"
#include "support/FakeClock.h"
#include "support/fake/FakeCaptureSurface.h"
#include "support/fake/FakePointer.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
struct Fields final : ICaptureFields {
    std::pair<QString, QString> CaptureFieldTexts() const override { return {x, y}; }
    void PutCaptureFieldTexts(const QString& newX, const QString& newY) override {
        x = newX, y = newY;
        puts.push_back((newX + "," + newY).toStdString());
    }
    QString x = "1", y = "2";
    std::vector<std::string> puts;
};

using Puts = std::vector<std::string>;
using std::chrono::milliseconds;

class PointerCaptureTest : public ::testing::Test {
protected:
    PointerCapture& Make(ICaptureSurface* surface) {
        capture =
            std::make_unique<PointerCapture>(pointer, surface, clock, fields, [this] { return running; });
        return *capture;
    }
    FakeClock clock;
    FakePointer pointer;
    FakeCaptureSurface overlay;
    Fields fields;
    bool running = false;
    std::unique_ptr<PointerCapture> capture;
};
} // namespace

TEST_F(PointerCaptureTest, TheFieldsFollowThePointerTenTimesASecond) {
    PointerCapture& c = Make(nullptr);
    c.toggle();
    EXPECT_TRUE(c.Capturing());
    EXPECT_EQ(c.Interval(), milliseconds(100));
    pointer.position = {10, 20};
    clock.Advance(milliseconds(99));
    EXPECT_TRUE(fields.puts.empty());
    clock.Advance(milliseconds(1));
    pointer.position = {30, 40};
    clock.Advance(milliseconds(150));
    EXPECT_EQ(fields.puts, (Puts{"10,20", "30,40"}));
    // Where no window lies under the pointer, the fields keep the last position.
    pointer.windowUnderPointer = false;
    pointer.position = {50, 60};
    clock.Advance(milliseconds(100));
    EXPECT_EQ(fields.puts.size(), 2u);
    // The press that ends capture finds no window: capture stays on, its timer stopped.
    c.toggle();
    EXPECT_TRUE(c.Capturing());
    EXPECT_FALSE(c.TimerActive());
    // A later press finds one and ends it there.
    pointer.windowUnderPointer = true;
    pointer.position = {70, 80};
    c.toggle();
    EXPECT_FALSE(c.Capturing());
    EXPECT_EQ(fields.puts.back(), "70,80");
    EXPECT_EQ(clock.ActiveTimers(), 0u);
    // A running cycle does not hold capture back where there is no overlay.
    running = true;
    c.toggle();
    EXPECT_TRUE(c.Capturing());
}

TEST_F(PointerCaptureTest, TheOverlayEndsByAClickEscOrAStart) {
    PointerCapture& c = Make(&overlay);
    running = true;
    c.toggle(); // it would take the pass's clicks
    EXPECT_FALSE(c.Capturing());
    EXPECT_EQ(overlay.shows, 0);
    running = false;

    c.toggle();
    EXPECT_TRUE(c.Capturing() && overlay.IsShown());
    clock.Advance(milliseconds(100)); // the pointer has not crossed the overlay yet
    EXPECT_TRUE(fields.puts.empty());
    overlay.MoveTo({5, 6});
    clock.Advance(milliseconds(100));
    overlay.ClickAt({7, 8});
    EXPECT_FALSE(c.Capturing() || overlay.IsShown());
    EXPECT_EQ(fields.puts, (Puts{"5,6", "7,8"}));

    // Esc: the fields as they were before this capture.
    c.toggle();
    overlay.MoveTo({9, 9});
    clock.Advance(milliseconds(100));
    overlay.PressEsc();
    EXPECT_FALSE(c.Capturing() || overlay.IsShown());
    EXPECT_EQ(fields.puts, (Puts{"5,6", "7,8", "9,9", "7,8"}));

    // A start of the cycle ends it with the fields as they stand.
    c.toggle();
    overlay.MoveTo({3, 3});
    c.endForRun();
    EXPECT_FALSE(c.Capturing() || overlay.IsShown());
    EXPECT_EQ(fields.puts.size(), 4u);
    EXPECT_EQ(clock.ActiveTimers(), 0u);
    // A click or Esc that comes after the end changes nothing.
    overlay.onClick({1, 1});
    overlay.onCancel();
    EXPECT_EQ(fields.puts.size(), 4u);
}
