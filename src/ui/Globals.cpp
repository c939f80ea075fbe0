/*
 * Keeps process-wide state at its starting values, restorable between runs, and ends the process
 * through a replaceable handler that the reset leaves installed.
 */
#include "ui/Globals.h"

#include <cstdio>
#include <cstdlib>

std::string g_programName;
std::string g_accordingTo;
bool g_timingValid = true;
int g_secondsCounter = 0;
long long g_selectedRow = 0;
int g_hotKeyHidden = 0;

namespace {
ProcessTerminator& Terminator() {
    static ProcessTerminator terminator;
    return terminator;
}
} // namespace

void ResetProcessState() {
    g_programName.clear();
    g_accordingTo.clear();
    g_timingValid = true;
    g_secondsCounter = 0;
    g_selectedRow = 0;
    g_hotKeyHidden = 0;
}

void SetProcessTerminator(ProcessTerminator terminator) {
    Terminator() = std::move(terminator);
}

void TerminateProcess(int exitCode) {
    if (Terminator()) {
        Terminator()(exitCode);
        return;
    }
    // _Exit skips destructors and atexit handlers and need not flush stdio, so buffered output is
    // flushed first.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
