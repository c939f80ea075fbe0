#pragma once

#include <functional>
#include <string>

// The way out of the process.

// What must happen on every way out, however sudden (the database closed cleanly); run once, by
// TerminateProcess before the process ends. Empty to remove.
void SetProcessEndHook(std::function<void()> hook);

// Ends the process at once with the exit code. Tests replace it to see the call.
using ProcessTerminator = std::function<void(int exitCode)>;
void SetProcessTerminator(ProcessTerminator terminator);
void TerminateProcess(int exitCode);
