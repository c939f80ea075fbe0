#pragma once

#include "storage/StepTransfer.h"

#include <QStringList>
#include <functional>
#include <string>

// What the running program can be told to do, whoever asks: the F1 to F4 keys, the notification
// icon's menu and double click, the window's execute and capture buttons and its close box, the end
// of the session, and the requests of the command channel.
class IApplicationCommands {
public:
    // What an answer to a request reports.
    struct State {
        bool importing = false;       // an import owns the list until its end
        bool loading = false;         // a long list is read in the background
        bool capturing = false;       // the x and y fields follow the pointer
        bool running = false;         // the cycle's timers run
        bool awaitingPointer = false; // switched on, waiting for the desktop's consent
        bool windowShown = false;     // visible and not minimised
        int steps = 0;                // rows in the list
    };

    virtual ~IApplicationCommands() = default;
    // F1: capture on, or off at the pointer's position. Nothing while an import runs; a long list
    // being read is waited for (so is it by F2).
    virtual void Capture() = 0;
    // F2: the cycle's start or stop. Nothing while an import runs.
    virtual void Run() = 0;
    // F3: a shown window hides, a hidden or minimised one comes back, however it got there.
    virtual void ToggleWindow() = 0;
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    // F4: the exit path; the timers stop and the process ends.
    virtual void Quit() = 0;
    // The list to a file and back, as the list's menu does, without its dialogs and messages. Each
    // runs on a connection of its own in another thread; done runs on this thread at its end.
    virtual void Export(const std::string& file, std::function<void(const StepTransferResult&)> done) = 0;
    virtual void Import(const std::string& file, std::function<void(const StepTransferResult&)> done) = 0;
    // While given a list, every message goes into it instead of a box, and its box opens after (for a
    // request, which is answered first); nullptr ends that.
    virtual void CollectMessages(QStringList* into) = 0;
    virtual State Now() const = 0;
};
