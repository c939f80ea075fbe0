#include "app/RequestAnswers.h"

#include "app/CommandLine.h"
#include "controllers/ApplicationCommands.h"
#include "rules/Texts.h"
#include "window/QText.h"

std::string WithDataFile(const std::string& message, const std::string& databaseFile) {
    return message + "\n" + std::string(Texts::kTransferDataFile) + databaseFile;
}

RequestAnswers::RequestAnswers(std::string databaseFile, std::function<void(std::function<void()>)> later)
    : m_databaseFile(std::move(databaseFile)), m_later(std::move(later)) {}

void RequestAnswers::Answer(const std::string& request, const HolderReply& reply) {
    IApplicationCommands* commands = m_commands;
    if (!commands) {
        reply({true, 1, m_startFailure.empty() ? std::string(Texts::kCommandNoAnswer) : m_startFailure});
        return;
    }
    const CommandLine command = ParseRequest(request);
    if (command.kind == CommandKind::Invalid) {
        reply({true, 2, command.error.empty() ? std::string(Texts::kCommandUnknownRequest) : command.error});
        return;
    }
    // An import in progress owns the list; only the window may be brought back meanwhile.
    if (commands->Now().importing && command.kind != CommandKind::Show) {
        reply({true, 1, std::string(Texts::kCommandWhileBusy)});
        return;
    }
    // A long list is read in the background: a command would act on the empty list shown meanwhile.
    if (commands->Now().loading && command.kind != CommandKind::Show) {
        reply({true, 1, std::string(Texts::kCommandWhileLoading)});
        return;
    }
    // Such a name means this copy's own output or input here, never the command's.
    if ((command.kind == CommandKind::Export || command.kind == CommandKind::Import) &&
        NamesOwnDescriptor(command.file)) {
        const std::string refused =
            command.kind == CommandKind::Export
                ? Texts::ExportFailed(command.file, Texts::kNotAPlainFile)
                : std::string(Texts::kImportRefused) + std::string(Texts::kFileNotRegular) + command.file;
        reply({true, 1, WithDataFile(refused, m_databaseFile)});
        return;
    }
    if (command.kind == CommandKind::Export || command.kind == CommandKind::Import) {
        // Beside the window, which keeps answering through a long list; the answer follows at the
        // end. An import goes through the window, so that its list follows (refused while the cycle
        // runs).
        auto answer = [databaseFile = m_databaseFile, reply](const StepTransferResult& result) {
            reply({true, result.ok ? 0 : 1, WithDataFile(result.message, databaseFile)});
        };
        if (command.kind == CommandKind::Export)
            commands->Export(command.file, std::move(answer));
        else
            commands->Import(command.file, std::move(answer));
        return;
    }
    // The F-key actions. Whatever box one would open waits until the answer has gone out; its text is
    // the answer, and a failure.
    QStringList said;
    commands->CollectMessages(&said);
    std::string done;
    switch (command.kind) {
    case CommandKind::Show:
        commands->ShowWindow();
        break;
    case CommandKind::Capture: {
        const bool wasCapturing = commands->Now().capturing;
        commands->Capture();
        const bool capturing = commands->Now().capturing;
        // Where capture goes through an overlay it waits for the cycle's end: said, not silent.
        if (!wasCapturing && !capturing)
            said << QText(Texts::kCaptureWhileRunning);
        done = capturing ? Texts::kCaptureStarted : Texts::kCaptureEnded;
        break;
    }
    case CommandKind::Run: {
        // A start that waits for the desktop's consent is switched on, not yet running.
        const IApplicationCommands::State before = commands->Now();
        const bool wasOn = before.running || before.awaitingPointer;
        commands->Run();
        const IApplicationCommands::State after = commands->Now();
        const bool waiting = !after.running && after.awaitingPointer;
        if (!wasOn && !after.running && !waiting && after.steps == 0 && said.isEmpty())
            said << QText(Texts::kRunNoSteps);
        done = after.running ? Texts::kRunStarted : waiting ? Texts::kRunAwaitingPointer : Texts::kRunStopped;
        break;
    }
    case CommandKind::Window:
        commands->ToggleWindow();
        done = commands->Now().windowShown ? Texts::kWindowShown : Texts::kWindowHidden;
        break;
    case CommandKind::Quit:
        // After the answer has gone out: the exit path ends the process where it stands.
        m_later([commands] { commands->Quit(); });
        done = Texts::kQuitting;
        break;
    default:
        break;
    }
    commands->CollectMessages(nullptr);
    if (!said.isEmpty()) {
        reply({true, 1, said.join(QLatin1Char('\n')).toStdString()});
        return;
    }
    reply({true, 0, done});
}
