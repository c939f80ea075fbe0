#include "app/Commands.h"

#include "rules/Texts.h"

namespace {
std::string Line(std::string text) {
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text;
}
} // namespace

CommandOutcome RunCommandLine(const CommandLine& command, IInstanceGuard& guard,
                              const std::string& programName,
                              const std::function<HolderAnswer(const CommandLine&)>& withoutHolder) {
    switch (command.kind) {
    case CommandKind::Help:
        return {0, Texts::FillIn(Texts::kCommandHelp, programName), {}};
    case CommandKind::Invalid:
        return {2, {}, Line(command.error) + Texts::FillIn(Texts::kCommandHelp, programName)};
    case CommandKind::Start:
    case CommandKind::Show:
        return {2, {}, Texts::FillIn(Texts::kCommandHelp, programName)};
    default:
        break;
    }
    const std::string file = AbsoluteFile(command.file);
    HolderAnswer answer = guard.AskHolder(programName, RequestFor(command.kind, file));
    if (!answer.reached) {
        if (!withoutHolder)
            return {1, {}, Line(Texts::FillIn(Texts::kCommandNoHolder, programName))};
        CommandLine local = command;
        local.file = file;
        answer = withoutHolder(local);
    }
    CommandOutcome outcome{answer.exitCode, {}, {}};
    (answer.exitCode == 0 ? outcome.out : outcome.err) = Line(answer.message);
    return outcome;
}
