#include "rules/TimingRules.h"

#include "rules/ExecutionRules.h"
#include "rules/StepRules.h"

bool DelayRefused(std::string_view delayText, std::string_view periodText) {
    return !delayText.empty() && ReadNumber(delayText) > ReadNumber(periodText);
}

std::string TimingFieldText(std::string_view text) {
    return NumericFieldText(text, false);
}

std::string_view DelayMessage() {
    return "注意:延时秒数应小于执行秒数,否则程序无法执行!";
}
