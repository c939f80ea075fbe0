/*
 * Pins down the rules for reading numbers, sizing timers, refusing periods, choosing clicks and
 * clamping positions. The larger tests walk a table of inputs and expected results; EXPECT_EQ lets
 * the remaining rows run after a failure, and the streamed text identifies the failing row. The
 * rule that a period must exceed its delays is checked twice, on integers and on the texts of the
 * fields. No state is shared between tests, so their order does not matter.
 */
#include "platform/Pointer.h"
#include "rules/ExecutionRules.h"
#include "rules/TimingRules.h"

#include <climits>
#include <gtest/gtest.h>

// Leading blanks and one sign directly before the digits are accepted, and reading stops at the
// first other character, so "2.9" gives 2 and "- 5" gives 0. Values outside int saturate:
// "2147483648", one above INT_MAX, stays INT_MAX.
TEST(ReadNumber, ReadsAsAtoiWithoutOverflow) {
    const std::pair<const char*, int> cases[] = {
        {"", 0},
        {"abc", 0},
        {"12", 12},
        {"  12", 12},
        {"\t7x", 7},
        {"2.5", 2},
        {"2.9", 2},
        {"-5", -5},
        {"+7", 7},
        {"- 5", 0},
        {"12abc3", 12},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"123456789012345678901234567890", INT_MAX},
        {"-123456789012345678901234567890", INT_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ReadNumber(text), value) << '"' << text << '"';
}

TEST(Timing, MillisecondsAreCappedToFitA32BitTimer) {
    EXPECT_EQ(SecondsToMilliseconds(0), 0);
    EXPECT_EQ(SecondsToMilliseconds(-3), 0);
    EXPECT_EQ(SecondsToMilliseconds(10), 10000);
    // 2147483 s is the last whole second that fits: 2147484 * 1000 would exceed INT_MAX,
    // 2147483647.
    EXPECT_EQ(SecondsToMilliseconds(kMaxTimerSeconds), 2147483000);
    EXPECT_EQ(SecondsToMilliseconds(kMaxTimerSeconds + 1), 2147483000);
    EXPECT_EQ(SecondsToMilliseconds(INT_MAX), 2147483000);
}

TEST(Timing, PeriodMustExceedEveryDelay) {
    struct Case {
        int period;
        std::vector<int> delays;
        // Counted from 1; 0 means no row refuses. With period 10, delays {11, 12} both refuse and
        // the first, 1, is reported.
        int refusedRow;
    };
    // The INT_MAX and INT_MIN rows rule out comparing by way of delay + 1 or period - 1, which
    // would overflow.
    const Case cases[] = {
        {10, {3, 9}, 0},
        {10, {3, 10}, 2},
        {10, {11, 12}, 1},
        {0, {0}, 1},
        {0, {-5}, 0},
        {5, {}, 0},
        {INT_MAX, {INT_MAX}, 1},
        {INT_MAX, {INT_MAX - 1}, 0},
        {INT_MIN, {INT_MIN}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstRowRefusingPeriod(c.period, c.delays), c.refusedRow) << "period " << c.period;
}

TEST(Clicks, EveryModeAndSuffix) {
    using B = MouseButton;
    struct Case {
        BatchOptions batch;
        const char* kind;
        const char* button;
        ClickPlan plan;
    };
    // Only the text after the last backslash counts, or the whole text if there is none, and it
    // must be exactly "1": "a\1\0" is a single click, and "01" or " 1" does not match.
    const Case cases[] = {
        // Batch mode ignores the step's texts; a checked button box means the right button.
        {{true, true, true}, "单击鼠标\\0", "左键\\1", {B::Right, true}},
        {{true, true, false}, "单击鼠标\\0", "右键\\0", {B::Left, true}},
        {{true, false, true}, "双击鼠标\\1", "左键\\1", {B::Right, false}},
        {{true, false, false}, "双击鼠标\\1", "右键\\0", {B::Left, false}},
        // Per step: "1" is a double click and the left button, anything else is not.
        {{false, true, true}, "双击鼠标\\1", "左键\\1", {B::Left, true}},
        {{false, false, false}, "双击鼠标\\1", "右键\\0", {B::Right, true}},
        {{false, false, false}, "单击鼠标\\0", "左键\\1", {B::Left, false}},
        {{false, false, false}, "单击鼠标\\0", "右键\\0", {B::Right, false}},
        {{false, false, false}, "1", "1", {B::Left, true}},
        {{false, false, false}, "x\\01", "x\\ 1", {B::Right, false}},
        {{false, false, false}, "", "", {B::Right, false}},
        {{false, false, false}, "a\\1\\0", "a\\0\\1", {B::Left, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseClick(c.batch, c.kind, c.button), c.plan) << c.kind << " / " << c.button;
}

TEST(ScreenClamp, PositionsOffTheScreenGoToItsNearestPixelNeverWrapping) {
    struct Case {
        ScreenPoint in;
        ScreenPoint out;
    };
    // A 1280 x 800 screen. X carries 16-bit coordinates: 65636 would wrap to 100 if sent as it is.
    const Case cases[] = {
        {{100, 100}, {100, 100}},      {{0, 0}, {0, 0}},
        {{1279, 799}, {1279, 799}},    {{1280, 800}, {1279, 799}},
        {{65636, 65636}, {1279, 799}}, {{-65436, -65436}, {0, 0}},
        {{-1, 500}, {0, 500}},         {{INT_MAX, INT_MIN}, {1279, 0}},
    };
    for (const Case& c : cases) {
        const ScreenPoint p = ClampToScreen(c.in, 1280, 800);
        EXPECT_EQ(p, c.out) << c.in.x << "," << c.in.y;
    }
    // Size minus 1 would be -1 here, below the lower bound 0, yet the result must stay at the
    // origin.
    EXPECT_EQ(ClampToScreen({5, 5}, 0, 0), (ScreenPoint{0, 0})); // no size known yet
}

TEST(TimingRules, TheDelayMayEqualButNotExceedThePeriodAndAnEmptyDelayAlwaysPasses) {
    struct Case {
        const char* delay;
        const char* period;
        bool refused;
    };
    // Both texts compare as whole numbers and an equal delay is refused: "2.9" against "2" is 2
    // against 2. An empty period counts as 0, whereas an empty delay passes even against "-3".
    const Case cases[] = {
        {"9", "10", false},
        {"10", "10", true},
        {"11", "10", true},
        {"0", "", true},
        {"1", "", true},
        {"", "", false},
        {"", "-3", false},
        {"0", "-3", true},
        {"2.9", "3", false},
        {"2.9", "2", true},
        {"abc", "1", false},
        {"abc", "0", true},
        {"99999999999", "5", true},
        {"5", "99999999999", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DelayRefused(c.delay, c.period), c.refused) << c.delay << " against " << c.period;
    // Unwanted characters are dropped and the rest joined, so a minus sign vanishes and "-3" turns
    // positive.
    EXPECT_EQ(TimingFieldText("1a5"), "15");
    EXPECT_EQ(TimingFieldText("-3"), "3");
    EXPECT_EQ(TimingFieldText("2.9"), "2.9");
    EXPECT_EQ(PeriodMessage(2), "注意:执行秒数应大于第2行延时秒数,否则程序无法执行！");
    EXPECT_EQ(PeriodMessage(12), "注意:执行秒数应大于第12行延时秒数,否则程序无法执行！");
}
