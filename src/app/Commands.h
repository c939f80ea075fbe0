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

// Runs a command given on the command line (never Start): help, or the request sent through the guard
// to the copy of programName that holds the data file. withoutHolder, when given, serves the command
// when no copy holds it (otherwise that is an error), and an export to "-" (standard output) always.
CommandOutcome RunCommandLine(const CommandLine& command, IInstanceGuard& guard,
                              const std::string& programName, const std::string& dataFile,
                              const std::function<HolderAnswer(const CommandLine&)>& withoutHolder = {});
