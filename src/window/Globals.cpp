#include "window/Globals.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

std::string g_programName;
std::string g_accordingTo;
bool g_timingValid = true;
int g_secondsCounter = 0;
int g_captureState = 0;

namespace {
ProcessTerminator& Terminator() {
    static ProcessTerminator terminator;
    return terminator;
}
std::function<void()>& EndHook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

void ResetProcessState() {
    g_programName.clear();
    g_accordingTo.clear();
    g_timingValid = true;
    g_secondsCounter = 0;
    g_captureState = 0;
}

void SetProcessTerminator(ProcessTerminator terminator) {
    Terminator() = std::move(terminator);
}

void SetProcessEndHook(std::function<void()> hook) {
    EndHook() = std::move(hook);
}

void TerminateProcess(int exitCode) {
    if (auto hook = std::exchange(EndHook(), nullptr))
        hook();
    if (Terminator()) {
        Terminator()(exitCode);
        return;
    }
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
