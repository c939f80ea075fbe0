#include "window/Globals.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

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
