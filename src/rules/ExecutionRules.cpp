/*
 * Holds the rules that turn stored text and settings into numbers, timer periods and clicks. Text
 * first goes through ReadNumber, whose result is bounded to int; SecondsToMilliseconds then bounds
 * it again so that the multiplication fits. The functions keep no state.
 */
#include "rules/ExecutionRules.h"
#include "rules/Texts.h"

#include "rules/StepRules.h"

#include <climits>

int ReadNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping inside the loop keeps the next multiplication within long long however many
        // digits follow. The bound is one above INT_MAX so that "-2147483648" still reads exactly
        // as INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::int32_t SecondsToMilliseconds(int seconds) {
    if (seconds <= 0)
        return 0;
    if (seconds > kMaxTimerSeconds)
        seconds = kMaxTimerSeconds;
    return static_cast<std::int32_t>(seconds) * 1000;
}

int FirstRowRefusingPeriod(int period, const std::vector<int>& rowDelays) {
    // Widening before the addition keeps a delay of INT_MAX from overflowing. With period 5, a
    // delay of 4 passes and a delay of 5 is refused.
    for (std::size_t i = 0; i < rowDelays.size(); ++i)
        if (static_cast<long long>(period) < static_cast<long long>(rowDelays[i]) + 1)
            return static_cast<int>(i + 1);
    return 0;
}

std::string PeriodMessage(int row) {
    return Texts::PeriodRefused(row);
}

ClickPlan ChooseClick(const BatchOptions& batch, std::string_view clickKindText,
                      std::string_view buttonText) {
    if (batch.batchMode)
        return {batch.rightButton ? MouseButton::Right : MouseButton::Left, batch.doubleClick};
    const bool doubleClick = SuffixAfterLastBackslash(clickKindText) == "1";
    const bool left = SuffixAfterLastBackslash(buttonText) == "1";
    return {left ? MouseButton::Left : MouseButton::Right, doubleClick};
}
