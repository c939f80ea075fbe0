// The visibility controller without a window: a surface and an icon that record what they are told.
#include "controllers/Visibility.h"
#include "platform/NotificationIcon.h"
#include "support/FakeClock.h"

#include <QCoreApplication>
#include <QString>
#include <gtest/gtest.h>

namespace {
struct Surface final : IWindowSurface {
    bool IsVisible() const override { return visible; }
    bool IsMinimised() const override { return minimised; }
    void ShowNormal() override { visible = true, minimised = false; }
    void Hide() override { visible = false; }
    void Minimise() override { visible = true, minimised = true; }
    void SetOnTaskbar(bool on) override { onTaskbar = on; }
    bool visible = true, minimised = false, onTaskbar = false;
};

struct Icon final : INotificationIcon {
    bool Available() const override { return available; }
    void Add(const QString& text) override {
        if (!present)
            tip = text;
        present = true;
    }
    void Remove() override { present = false; }
    bool Present() const override { return present; }
    void SetTip(const QString& text) override { tip = text; }
    void ShowRunning(bool on) override { running = on; }
    bool available = true, present = false, running = false;
    QString tip;
};

class VisibilityTest : public ::testing::Test {
protected:
    FakeClock clock;
    Surface window;
    Icon icon;
    std::vector<std::string> stored;
    Visibility visibility{icon, window, clock, [this](const std::string& v) { stored.push_back(v); }};
};
} // namespace

TEST_F(VisibilityTest, F3ActsOnWhatIsSeenAndOnlyChangesAreStored) {
    visibility.SetStored("1");
    // Shown -> hides; hidden (however) -> shows; minimised counts as hidden.
    const struct {
        bool visible, minimised;
        bool shownAfter;
    } cases[] = {{true, false, false}, {false, false, true}, {true, true, true}};
    for (const auto& c : cases) {
        window.visible = c.visible;
        window.minimised = c.minimised;
        visibility.toggle();
        EXPECT_EQ(window.visible && !window.minimised, c.shownAfter);
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"0", "1"})); // the third press found "1" stored already
    EXPECT_TRUE(icon.present);
}

TEST_F(VisibilityTest, WithoutANotificationAreaHidingMinimisesOntoTheTaskbarAndTheWatchFollows) {
    icon.available = false;
    visibility.hide();
    EXPECT_TRUE(window.minimised);
    EXPECT_TRUE(window.onTaskbar);
    EXPECT_TRUE(visibility.HiddenAsMinimised());
    visibility.windowRestored(); // brought back from the taskbar
    EXPECT_FALSE(window.minimised);
    EXPECT_FALSE(window.onTaskbar);

    // Hidden into a notification area that then goes away: within the watch's period it is minimised.
    icon.available = true;
    visibility.hide();
    EXPECT_FALSE(window.visible);
    icon.available = false;
    clock.Advance(std::chrono::milliseconds(2000));
    EXPECT_TRUE(window.visible && window.minimised && window.onTaskbar);
}

// Where nothing can minimise (sway): hidden all the same, never again by the watch, and a start into
// the hidden state shows the window.
TEST_F(VisibilityTest, WithoutANotificationAreaOrMinimisingTheWindowHidesAndAStartShowsIt) {
    visibility.SetMinimiseUnavailable(true);
    // With a notification area or without: an icon there may not bring the window back (swaybar
    // activates items whose toolkit waits for a double click), and a start must show something.
    for (const bool tray : {false, true}) {
        icon.available = tray;
        window.visible = false;
        Visibility start(icon, window, clock, [](const std::string&) {});
        start.SetMinimiseUnavailable(true);
        start.SetStored("0");
        start.applyStored();
        EXPECT_TRUE(window.visible && !window.minimised) << "a start must show something; tray " << tray;
    }
    icon.available = false;

    visibility.toggle();
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(window.minimised);
    clock.Advance(std::chrono::milliseconds(4000));
    EXPECT_FALSE(window.visible) << "hidden on purpose: the watch leaves it";
    visibility.toggle(); // the command line or a second start
    EXPECT_TRUE(window.visible);

    // Hidden into a notification area that then goes away: shown, since it cannot be minimised.
    icon.available = true;
    visibility.hide();
    EXPECT_FALSE(window.visible);
    icon.available = false;
    clock.Advance(std::chrono::milliseconds(2000));
    EXPECT_TRUE(window.visible && !window.minimised);
    EXPECT_EQ(stored.back(), "1");
}

// Before its first paint the window is on the screen for a moment whatever was stored: F3 (or
// --window) then acts on the state the start leads to, and the first paint does not undo it.
TEST_F(VisibilityTest, F3BeforeTheFirstPaintActsOnTheStateTheStartLeadsTo) {
    const struct {
        const char* stored;
        bool noMinimise;
        bool shownAfter;
    } cases[] = {{"0", false, true}, {"1", false, false}, {"0", true, false}};
    for (const auto& c : cases) {
        window = Surface{}; // on the screen, not yet painted
        std::vector<std::string> writes;
        Visibility start(icon, window, clock, [&](const std::string& v) { writes.push_back(v); });
        start.SetMinimiseUnavailable(c.noMinimise);
        start.SetStored(c.stored);
        start.toggle();
        start.applyStored();
        EXPECT_EQ(window.visible && !window.minimised, c.shownAfter)
            << "stored " << c.stored << ", no minimising " << c.noMinimise;
        EXPECT_EQ(start.AccordingTo(), c.shownAfter ? "1" : "0");
        // Written once, and only where it differs from what was stored.
        const std::string after = c.shownAfter ? "1" : "0";
        EXPECT_EQ(writes, after == c.stored ? std::vector<std::string>{} : std::vector<std::string>{after});
    }
}

TEST_F(VisibilityTest, TheTipIsTheNameCutToSixtyThreeBytesOfTheCodePage) {
    std::string name(40, 'a');
    for (int i = 0; i < 20; ++i)
        name += "点";
    visibility.SetTipName(name);
    visibility.addIcon();
    EXPECT_EQ(icon.tip, QString(40, 'a') + QString(11, QChar(u'点'))); // 40 + 2 x 11 = 62 of 63 bytes
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
