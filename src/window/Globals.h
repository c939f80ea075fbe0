#pragma once

#include <functional>
#include <string>

// Process-wide values of the window's operations.
extern std::string g_programName; // display name: window caption, about box
extern std::string g_accordingTo; // window shown ("1") or hidden ("0")
extern bool g_timingValid;        // false after a timing check refused its values
extern int g_secondsCounter;      // seconds since the cycle started or the last pass ended
extern int g_captureState;        // pointer capture on (1) or off (0)

// Puts every value back to its state at process start (tests build several windows in one process).
void ResetProcessState();

// What must happen on every way out, however sudden (the database closed cleanly); run once, by
// TerminateProcess before the process ends. Empty to remove.
void SetProcessEndHook(std::function<void()> hook);

// Ends the process at once with the exit code. Tests replace it to see the call.
using ProcessTerminator = std::function<void(int exitCode)>;
void SetProcessTerminator(ProcessTerminator terminator);
void TerminateProcess(int exitCode);
