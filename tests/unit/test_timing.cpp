// The delay and period rules without a window: fields that record what the rules put into them, say
// and show, and a list of delays.
#include "controllers/StepRows.h"
#include "controllers/Timing.h"
#include "rules/Texts.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
struct Fields final : ITimingFields {
    std::string TimingText(TimingField field) const override {
        return field == TimingField::Delay ? delay : period;
    }
    void PutTimingText(TimingField field, const std::string& text) override {
        (field == TimingField::Delay ? delay : period) = text;
        events.push_back((field == TimingField::Delay ? "delay=" : "period=") + text);
    }
    void FocusTimingField(TimingField field) override {
        events.push_back(field == TimingField::Delay ? "focus delay" : "focus period");
    }
    void ShowTimingValid(bool valid) override { events.push_back(valid ? "black" : "red"); }
    void SayTiming(const QString& text) override { events.push_back("say " + text.toStdString()); }

    std::string delay, period;
    std::vector<std::string> events;
};

struct Rows final : IStepRows {
    std::size_t RowCount() const override { return rows.size(); }
    StepRow RowAt(std::size_t row) const override { return rows[row]; }
    void Delays(std::initializer_list<const char*> delays) {
        for (const char* delay : delays) {
            StepRow row;
            row.record.Str_delay = delay;
            rows.push_back(row);
        }
    }
    std::vector<StepRow> rows;
};

using Events = std::vector<std::string>;
const std::string kDelaySay = "say " + std::string(Texts::kDelayRefused);
} // namespace

TEST(TimingTest, TheDelayRuleRefusesEmptiesAndCleans) {
    const struct {
        const char* delay;
        const char* period;
        Events events;
        std::string delayAfter;
    } cases[] = {
        {"5", "10", {}, "5"},
        {"", "-3", {}, ""}, // an empty delay always passes
        {"10", "10", {"red", kDelaySay, "delay=", "black", "focus delay"}, ""},
        {"3x", "10", {"delay=3"}, "3"},
        // The cleaned text is checked in its turn.
        {"1a2", "10", {"delay=12", "red", kDelaySay, "delay=", "black", "focus delay"}, ""},
        {"2.5", "3", {}, "2.5"},
    };
    for (const auto& c : cases) {
        Fields fields;
        Rows rows;
        std::vector<std::string> stored;
        Timing timing(fields, rows, [&stored](const std::string& period) { stored.push_back(period); });
        fields.delay = c.delay;
        fields.period = c.period;
        timing.delayChanged();
        EXPECT_EQ(fields.events, c.events) << c.delay << " / " << c.period;
        EXPECT_EQ(fields.delay, c.delayAfter) << c.delay;
        EXPECT_TRUE(timing.Valid()) << c.delay; // the emptied field passed again
        EXPECT_TRUE(stored.empty()) << c.delay;
    }
}

TEST(TimingTest, ThePeriodRuleRefusesAgainstTheListAndStoresWhatItKeeps) {
    const struct {
        const char* period;
        Events events;
        std::vector<std::string> stored;
        bool valid;
    } cases[] = {
        {"20", {}, {"20"}, true},
        {"20x", {"period=20"}, {"20"}, true},
        // Checked before it is cleaned: the number is read from the text's start.
        {"2x0", {"red", "say " + Texts::PeriodRefused(2), "focus period"}, {}, false},
        {"8", {}, {"8"}, true},
        {"7", {"red", "say " + Texts::PeriodRefused(2), "focus period"}, {}, false},
        {"a5", {"red", "say " + Texts::PeriodRefused(1), "focus period"}, {}, false},
        {"", {"red", "say " + Texts::PeriodRefused(1), "focus period"}, {}, false},
    };
    for (const auto& c : cases) {
        Fields fields;
        Rows rows;
        rows.Delays({"0", "7", "3"});
        std::vector<std::string> stored;
        Timing timing(fields, rows, [&stored](const std::string& period) { stored.push_back(period); });
        fields.period = c.period;
        timing.periodChanged();
        EXPECT_EQ(fields.events, c.events) << c.period;
        EXPECT_EQ(stored, c.stored) << c.period;
        EXPECT_EQ(timing.Valid(), c.valid) << c.period;
    }
}

TEST(TimingTest, AChangeClearsARefusalAndOnlyChangesAreShown) {
    Fields fields;
    Rows rows;
    rows.Delays({"5"});
    Timing timing(fields, rows, [](const std::string&) {});
    EXPECT_EQ(timing.PeriodRefusedAt(5), 1);
    EXPECT_EQ(timing.PeriodRefusedAt(6), 0);
    timing.SetValid(false);
    timing.SetValid(false);
    fields.period = std::string("9"); // not = "9": GCC 12 -O3 misreads that copy (-Wrestrict)
    timing.periodChanged();
    EXPECT_TRUE(timing.Valid());
    EXPECT_EQ(fields.events, (Events{"red", "black"}));
}
