#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A number in a step's text or in the period, read as the C conversion atoi reads it: leading white
// space, an optional sign, then the leading decimal digits; 0 when there are none. Unlike atoi it
// never overflows: a value beyond the range of a 32-bit int reads as INT_MIN or INT_MAX.
int ReadNumber(std::string_view text);

// The largest number of whole seconds whose milliseconds fit a signed 32-bit integer.
inline constexpr int kMaxTimerSeconds = 2147483;

// Milliseconds for a wait or a timer period of the given seconds: at most kMaxTimerSeconds seconds
// (about 24.8 days), never negative.
std::int32_t SecondsToMilliseconds(int seconds);

// The shortest period a running cycle's pass timer gets, so that a period of 0 seconds does not
// turn the timer into a busy loop.
inline constexpr std::int32_t kMinimumTimerMilliseconds = 10;

// The period check: the 1-based number of the first row whose delay is not below the period (the
// period must exceed every delay), or 0 when every row passes.
int FirstRowRefusingPeriod(int period, const std::vector<int>& rowDelays);

// The text of the refusal, naming the row.
std::string PeriodMessage(int row);

enum class MouseButton { Left, Right };

struct ClickPlan {
    MouseButton button = MouseButton::Left;
    bool doubleClick = false;
    friend bool operator==(const ClickPlan&, const ClickPlan&) = default;
};

// The batch options as the three check boxes hold them.
struct BatchOptions {
    bool batchMode = false;   // check box "批量执行参数"
    bool doubleClick = false; // checked: double click
    bool rightButton = false; // checked: right button (the opposite sense of a step's suffix)
};

// The click of one step: the batch options in batch mode, else the suffixes of the step's click-kind
// and button texts ("1" is a double click and the left button; anything else a single click and the
// right button).
ClickPlan ChooseClick(const BatchOptions& batch, std::string_view clickKindText, std::string_view buttonText);
