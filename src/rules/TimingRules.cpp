/*
 * Compares delay and period as numbers, not text, and filters what their fields accept.
 */
#include "rules/TimingRules.h"
#include "rules/Texts.h"

#include "rules/ExecutionRules.h"
#include "rules/StepRules.h"

bool DelayRefused(std::string_view delayText, std::string_view periodText) {
    // An empty delay passes before either text is read.
    return !delayText.empty() && ReadNumber(delayText) >= ReadNumber(periodText);
}

std::string TimingFieldText(std::string_view text) {
    // A leading minus goes too: "-5" becomes "5".
    return NumericFieldText(text, false);
}

std::string_view DelayMessage() {
    return Texts::kDelayRefused;
}
