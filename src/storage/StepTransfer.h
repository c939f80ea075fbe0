#pragma once

#include <cstddef>
#include <string>

class Connection;

// What an export or an import did: whether it worked, the message for the person (the reason when it
// did not) and how many steps it wrote or read.
struct StepTransferResult {
    bool ok = false;
    std::string message;
    std::size_t count = 0;
};

// The step list as a CSV file and back (rules/StepCsv.h), outside the window: the command line and the
// window's menu use the same two calls. file is a path as the system takes it (bytes).

// Writes every step in stored order into the file, replacing it whole or not at all: a temporary file
// in the same folder, synced, then renamed into place. Something that is not a plain file at the name
// (a pipe, a device) is refused untouched. A failure names the system's reason.
StepTransferResult ExportSteps(const Connection& connection, const std::string& file);
// The same into an open descriptor (standard output); name is what the message calls it.
StepTransferResult ExportStepsTo(const Connection& connection, int fd, const std::string& name);

// Reads the whole file (a plain file only, opened without waiting and read through what was opened),
// checks every line against the input rules (the delay against the period the
// settings row holds) and the orders against the list, then stores all steps after the others in one
// transaction, or none.
StepTransferResult ImportSteps(const Connection& connection, const std::string& file);
// The same with the period given (the window's period field).
StepTransferResult ImportSteps(const Connection& connection, const std::string& file,
                               const std::string& periodText);
