/*
 * Carries out one parsed command and returns its texts and exit code instead of printing them.
 * Help and misuse are answered on the spot; other kinds go to the holder of the data file through
 * the guard, and to withoutHolder if no holder is reached. An export to "-" skips the holder,
 * whose standard output is a different one.
 */
#include "app/Commands.h"

#include "rules/Texts.h"

namespace {
// Ends a message with exactly one added newline where it lacks one; an empty text stays empty, so
// no blank line is printed.
std::string Line(std::string text) {
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text;
}
} // namespace

CommandOutcome RunCommandLine(const CommandLine& command, IInstanceGuard& guard,
                              const std::string& programName, const std::string& dataFile,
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
    const std::string file = FileForHolder(command.kind, command.file);
    // The list to this command's own standard output: read here, the message beside it on standard
    // error.
    if (command.kind == CommandKind::Export && file == "-") {
        const HolderAnswer answer = withoutHolder
                                        ? withoutHolder({command.kind, "-", {}})
                                        : HolderAnswer{true, 1, std::string(Texts::kExportFailed) + "-"};
        return {answer.reached ? answer.exitCode : 1, {}, Line(answer.message)};
    }
    HolderAnswer answer = guard.AskHolder(programName, dataFile, RequestFor(command.kind, file));
    if (!answer.reached) {
        if (!withoutHolder)
            return {1, {}, Line(Texts::FillIn(Texts::kCommandNoHolder, programName))};
        // The copy carries the resolved file name, the same one the request to the holder had.
        CommandLine local = command;
        local.file = file;
        answer = withoutHolder(local);
        // Whoever served it must have said what happened; nothing said is no success.
        if (!answer.reached)
            return {1, {}, Line(Texts::FillIn(Texts::kCommandNoHolder, programName))};
    }
    // Only exit code 0 puts the message on standard output; any other code sends it to standard
    // error.
    CommandOutcome outcome{answer.exitCode, {}, {}};
    (answer.exitCode == 0 ? outcome.out : outcome.err) = Line(answer.message);
    return outcome;
}
