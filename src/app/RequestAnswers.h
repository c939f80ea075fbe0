#pragma once

#include "platform/InstanceGuard.h"

#include <functional>
#include <string>

class IApplicationCommands;

// Which copy's list a command changed or read: the running one may be another copy of the program.
std::string WithDataFile(const std::string& message, const std::string& databaseFile);

// The running copy's answers to the requests of a later copy or a command: the F-key actions, showing
// the window, the list's export and import. They act through the application's commands alone. The
// answer is given before any box of the action opens; an import answers at its end.
class RequestAnswers final {
public:
    // later runs a task once the answer has gone out (the exit ends the process where it stands).
    RequestAnswers(std::string databaseFile, std::function<void(std::function<void()>)> later);

    // The commands once the window is there; before that (or when the start failed) a request is
    // answered with why nothing acts.
    void SetCommands(IApplicationCommands* commands) { m_commands = commands; }
    void SetStartFailure(std::string failure) { m_startFailure = std::move(failure); }

    void Answer(const std::string& request, const HolderReply& reply);

private:
    std::string m_databaseFile;
    std::function<void(std::function<void()>)> m_later;
    IApplicationCommands* m_commands = nullptr;
    std::string m_startFailure;
};
