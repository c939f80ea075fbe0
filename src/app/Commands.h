#pragma once

#include "app/CommandLine.h"
#include "platform/InstanceGuard.h"

#include <functional>
#include <string>

// What a command run from the command line printed, and the process's exit code.
struct CommandOutcome {
    int exitCode = 0;
    std::string out; // for standard output
    std::string err; // for standard error
};

// Runs a command given on the command line (never Start): help, or the request sent to the running
// copy of programName through the guard. withoutHolder, when given, serves the command when no copy
// runs; otherwise that is an error.
CommandOutcome RunCommandLine(const CommandLine& command, IInstanceGuard& guard,
                              const std::string& programName,
                              const std::function<HolderAnswer(const CommandLine&)>& withoutHolder = {});
