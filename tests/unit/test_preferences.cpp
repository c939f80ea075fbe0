// The batch options and the compact view without a window: the view's effects and the writes as one
// record in their order.
#include "controllers/Preferences.h"

#include <gtest/gtest.h>

namespace {
using Events = std::vector<std::string>;

// Names a setting as the expected events spell it. A write to any other setting reads as "another
// field", which no expected list holds, so the case fails instead of passing over it.
std::string Column(Setting field) {
    switch (field) {
    case Setting::BatchMode:
        return "batch_execution";
    case Setting::BatchDoubleClick:
        return "select_values";
    case Setting::BatchRightButton:
        return "Implement_way";
    case Setting::CompactView:
        return "show_hidden";
    default:
        return "another field";
    }
}

// Each effect goes into one list as text, and the fixture's store callback appends to the same
// list, so a comparison checks the order between the view's effects and the writes as well as
// their values.
struct View final : IPreferencesView {
    void TickBatchBox(BatchBox box, bool ticked) override {
        const char* name = box == BatchBox::Mode ? "mode" : box == BatchBox::DoubleClick ? "double" : "right";
        events.push_back(std::string("tick ") + name + (ticked ? " 1" : " 0"));
    }
    void EnableBatchChoices(bool enabled) override { events.push_back(enabled ? "enable 1" : "enable 0"); }
    void ShowBatchCaptions(bool doubleClick, bool rightButton) override {
        events.push_back(std::string("captions ") + (doubleClick ? "double" : "single") +
                         (rightButton ? " right" : " left"));
    }
    void ShowCompact(bool compact) override { events.push_back(compact ? "compact" : "full"); }
    Events events;
};

// The callback holds this fixture's address and writes into its view, so a fixture has to stay
// where it was made. The view is declared first because the preferences are built on it.
struct Fixture {
    View view;
    Preferences preferences{view, [this](Setting field, const std::string& value) {
                                view.events.push_back("store " + Column(field) + " " + value);
                            }};
    // The events since the last call.
    Events Taken() { return std::exchange(view.events, {}); }
};

// Three fixed places, with "-" for an option that is off: batch mode and double click without the
// right button give "MD-".
std::string Options(const BatchOptions& o) {
    return std::string(o.batchMode ? "M" : "-") + (o.doubleClick ? "D" : "-") + (o.rightButton ? "R" : "-");
}
} // namespace

// The rows are one story: each click meets the options the row before it left, so a row can't be
// moved or dropped alone. The double click ticked in the second row is still there in the fifth,
// "-D-", when batch mode goes off.
TEST(PreferencesTest, ABatchClickIsStoredAndOnlyBatchModeSwitchesTheChoices) {
    // One person's clicks in a row: each click's effects, and the options a start would take after it.
    const struct {
        BatchBox box;
        bool ticked;
        Events events;
        std::string options;
    } clicks[] = {
        {BatchBox::Mode, true, {"store batch_execution 1", "enable 1", "captions single left"}, "M--"},
        {BatchBox::DoubleClick, true, {"store select_values 1", "captions double left"}, "MD-"},
        {BatchBox::RightButton, true, {"store Implement_way 1", "captions double right"}, "MDR"},
        {BatchBox::RightButton, false, {"store Implement_way 0", "captions double left"}, "MD-"},
        // Out of batch mode the choices are kept as they are, disabled.
        {BatchBox::Mode, false, {"store batch_execution 0", "enable 0", "captions double left"}, "-D-"},
        {BatchBox::Mode, true, {"store batch_execution 1", "enable 1", "captions double left"}, "MD-"},
    };
    Fixture f;
    for (const auto& click : clicks) {
        // Read before the click, so a failure names the options the click met.
        SCOPED_TRACE(Options(f.preferences.Batch()) + " then a click");
        f.preferences.BatchBoxClicked(click.box, click.ticked);
        // The whole list is compared: an "enable" on a click outside the batch mode box would fail
        // as an extra event.
        EXPECT_EQ(f.Taken(), click.events);
        EXPECT_EQ(Options(f.preferences.Batch()), click.options);
    }
}

// The expected lists hold no "store" entry, and the exact comparison is what shows that a load
// writes nothing.
TEST(PreferencesTest, TheLoadSetsTheBatchBoxesWithoutAWriteAndLaterClicksBuildOnThem) {
    const struct {
        BatchOptions stored;
        Events events;
    } cases[] = {
        {{true, true, false},
         {"tick mode 1", "enable 1", "tick double 1", "tick right 0", "captions double left"}},
        {{false, false, true},
         {"tick mode 0", "enable 0", "tick double 0", "tick right 1", "captions single right"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Options(c.stored));
        Fixture f;
        f.preferences.LoadBatchOptions(c.stored);
        EXPECT_EQ(f.Taken(), c.events);
        EXPECT_EQ(Options(f.preferences.Batch()), Options(c.stored));
    }
    Fixture f;
    f.preferences.LoadBatchOptions({true, true, false});
    f.Taken();
    f.preferences.BatchBoxClicked(BatchBox::RightButton, true);
    // "double" comes from the load here: the one click in this part is on the right button.
    EXPECT_EQ(f.Taken(), (Events{"store Implement_way 1", "captions double right"}));
    EXPECT_EQ(Options(f.preferences.Batch()), "MDR");
}

TEST(PreferencesTest, TheCompactViewSwitchesAtEachClickAndTheLoadStoresWhatItShows) {
    Fixture f;
    EXPECT_FALSE(f.preferences.Compact());
    f.preferences.ToggleCompactView();
    // The view changes before the write here, whereas a batch click is stored first.
    EXPECT_EQ(f.Taken(), (Events{"compact", "store show_hidden 1"}));
    EXPECT_TRUE(f.preferences.Compact());
    f.preferences.ToggleCompactView();
    EXPECT_EQ(f.Taken(), (Events{"full", "store show_hidden 0"}));
    EXPECT_FALSE(f.preferences.Compact());

    // The load shows the stored view whatever was shown before, and writes it back as a click does.
    const struct {
        // All four pairs, since a load of the view that is already shown must still show and store
        // it.
        bool before, stored;
        Events events;
    } loads[] = {
        {false, true, {"compact", "store show_hidden 1"}},
        {true, true, {"compact", "store show_hidden 1"}},
        {true, false, {"full", "store show_hidden 0"}},
        {false, false, {"full", "store show_hidden 0"}},
    };
    for (const auto& load : loads) {
        SCOPED_TRACE(std::to_string(load.before) + " " + std::to_string(load.stored));
        Fixture g;
        // A new fixture starts in the full view, so one toggle brings it to the compact one.
        if (load.before)
            g.preferences.ToggleCompactView();
        g.Taken();
        g.preferences.LoadCompactView(load.stored);
        EXPECT_EQ(g.Taken(), load.events);
        EXPECT_EQ(g.preferences.Compact(), load.stored);
    }
}
