#pragma once

#include <string>

// Process-wide values of the window's operations.
extern std::string g_programName; // display name: window caption, about box
extern std::string g_accordingTo; // window shown ("1") or hidden ("0")
extern bool g_timingValid;        // false after a timing check refused its values
extern int g_secondsCounter;      // seconds since the cycle started or the last pass ended
extern int g_captureState;        // pointer capture on (1) or off (0)

// Puts every value back to its state at process start (tests build several windows in one process).
void ResetProcessState();
