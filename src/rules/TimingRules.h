#pragma once

#include <string>
#include <string_view>

// The delay rule: a step's delay must be smaller than the period, as the start of a run demands; a
// delay equal to the period would be stored and then refused at every start. An empty delay is no
// delay and always passes, so the field the rule empties after a refusal is never refused again,
// whatever the period holds (a negative period included).
bool DelayRefused(std::string_view delayText, std::string_view periodText);

// The character rule of the delay and the period: only digits and "." stay.
std::string TimingFieldText(std::string_view text);

// The text of the delay refusal.
std::string_view DelayMessage();
