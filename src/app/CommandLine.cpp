/*
 * Turns the program's arguments into a single CommandLine, and turns such a command into the text
 * a running copy receives and back again. One table links option, request word and kind, so both
 * directions stay in step. Outside Windows the handling of file names follows: a relative path is
 * joined to the working folder, then a path that means a descriptor of this process is replaced by
 * "-" or by the real file where that can be found.
 */
#include "app/CommandLine.h"

#include "rules/Texts.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <utility>

namespace {
struct Verb {
    const char* option; // on the command line
    const char* word;   // in a request
    CommandKind kind;
    bool takesFile;
};
// A kind without a row has no request word: RequestFor gives an empty text for it, and
// ParseRequest reads that as Show.
constexpr std::array kVerbs{
    Verb{"--capture", "capture", CommandKind::Capture, false},
    Verb{"--run", "run", CommandKind::Run, false},
    Verb{"--window", "window", CommandKind::Window, false},
    Verb{"--quit", "quit", CommandKind::Quit, false},
    Verb{"--export", "export", CommandKind::Export, true},
    Verb{"--import", "import", CommandKind::Import, true},
};

// The toolkit's own options (with one dash or two), and whether the next argument is their value.
struct ToolkitOption {
    const char* name;
    bool takesValue;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"display", true},
    {"geometry", true},
    {"name", true},
    {"title", true},
    {"visual", true},
    {"ncols", true},
    {"cmap", true},
    {"fn", true},
    {"font", true},
    {"bg", true},
    {"background", true},
    {"fg", true},
    {"foreground", true},
    {"btn", true},
    {"button", true},
    {"im", true},
    {"inputstyle", true},
    {"qmljsdebugger", false},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
};

// Whether an argument is one of the toolkit's options, and whether the next argument is its value.
enum class ToolkitArgument { None, Alone, WithNext };
ToolkitArgument ToolkitArgumentOf(const std::string& argument) {
    std::string_view name(argument);
    if (!name.starts_with('-'))
        return ToolkitArgument::None;
    name.remove_prefix(name.starts_with("--") ? 2 : 1);
    const bool valueGiven = name.find('=') != std::string_view::npos; // -style=fusion
    // Without '=', find gives npos and the whole name stays. "-style=fusion" leaves "style" and
    // yields Alone; a plain "-style" yields WithNext.
    name = name.substr(0, name.find('='));
    for (const ToolkitOption& option : kToolkitOptions)
        if (name == option.name)
            return option.takesValue && !valueGiven ? ToolkitArgument::WithNext : ToolkitArgument::Alone;
    return ToolkitArgument::None;
}

const Verb* VerbOf(CommandKind kind) {
    for (const Verb& verb : kVerbs)
        if (verb.kind == kind)
            return &verb;
    return nullptr;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine command;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        CommandLine found;
        if (argument == "--help" || argument == "-h") {
            found.kind = CommandKind::Help;
        } else {
            const Verb* verb = nullptr;
            for (const Verb& candidate : kVerbs)
                if (argument == candidate.option)
                    verb = &candidate;
            if (!verb) {
                if (const ToolkitArgument kind = ToolkitArgumentOf(argument); kind != ToolkitArgument::None) {
                    // When the option is the last argument, this moves i past the end and the loop
                    // simply stops.
                    if (kind == ToolkitArgument::WithNext)
                        ++i; // its value, whatever it looks like
                    continue;
                }
                // A mistyped command must not start the program (or, with a copy running, look like it
                // worked).
                return {CommandKind::Invalid, {}, Texts::FillIn(Texts::kCommandUnknown, argument)};
            }
            found.kind = verb->kind;
            if (verb->takesFile) {
                // The next argument is taken even if it looks like an option: "--export --quit"
                // names a file "--quit". An empty one is refused here, as ParseRequest would
                // refuse it.
                if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                    return {CommandKind::Invalid, {}, Texts::FillIn(Texts::kCommandNeedsFile, argument)};
                found.file = arguments[++i];
            }
        }
        // An accepted command is never Start, so a second one ends here, even the same one given
        // twice. Toolkit options have already gone on to the next argument and do not count.
        if (command.kind != CommandKind::Start)
            return {CommandKind::Invalid, {}, std::string(Texts::kCommandTooMany)};
        command = std::move(found);
    }
    return command;
}

std::string RequestFor(CommandKind kind, const std::string& file) {
    if (kind == CommandKind::Show)
        return {};
    const Verb* verb = VerbOf(kind);
    if (!verb)
        return {};
    std::string request = verb->word;
    // ParseRequest splits at the first newline and no word holds one, so a file name with newlines
    // of its own arrives whole.
    if (verb->takesFile)
        request += "\n" + file;
    return request;
}

CommandLine ParseRequest(const std::string& request) {
    if (request.empty())
        return {CommandKind::Show, {}, {}};
    const auto newline = request.find('\n');
    const std::string word = request.substr(0, newline);
    for (const Verb& verb : kVerbs) {
        if (word != verb.word)
            continue;
        // A file must be there exactly when the word takes one: "run\n" and a bare "export" both
        // end as Invalid. Past this test newline is a real position whenever a file is taken,
        // which the next sum relies on.
        if (verb.takesFile != (newline != std::string::npos))
            break;
        // "export\n" has its newline at 6 and a size of 7, so 7 >= 7 refuses the empty file name.
        if (verb.takesFile && newline + 1 >= request.size())
            break;
        return {verb.kind, verb.takesFile ? request.substr(newline + 1) : std::string(), {}};
    }
    return {CommandKind::Invalid, {}, std::string(Texts::kCommandUnknownRequest)};
}

// Paths with drive letters on Windows: CommandLineWin32.cpp.
#ifndef _WIN32
std::string AbsoluteFile(const std::string& file) {
    if (file.empty() || file.front() == '/')
        return file;
    std::string folder(4096, '\0');
    if (!::getcwd(folder.data(), folder.size()))
        return file;
    // getcwd ends the path with a zero byte; the rest of the buffer must go, or the file name
    // would land behind 4096 bytes.
    folder.resize(folder.find('\0'));
    return folder + (folder.back() == '/' ? "" : "/") + file;
}

bool NamesOwnDescriptor(const std::string& file) {
    constexpr std::array<const char*, 4> kPrefixes = {"/dev/fd/", "/dev/std", "/proc/self/",
                                                      "/proc/thread-self/"};
    return std::ranges::any_of(kPrefixes, [&](const char* prefix) { return file.rfind(prefix, 0) == 0; });
}

std::string FileForHolder(CommandKind kind, const std::string& file) {
    // Comes before AbsoluteFile, which would turn "-" into a file of that name in the working
    // folder; for an import it means just that file.
    if (kind == CommandKind::Export && file == "-")
        return file;
    const std::string absolute = AbsoluteFile(file);
    if (!NamesOwnDescriptor(absolute))
        return absolute;
    if (kind == CommandKind::Export &&
        (absolute == "/dev/stdout" || absolute == "/dev/fd/1" || absolute == "/proc/self/fd/1"))
        return "-";
    // What the descriptor is here (a file it was opened on), or left as it is for the holder to refuse.
    if (char* real = ::realpath(absolute.c_str(), nullptr)) {
        std::string resolved = real;
        std::free(real);
        // realpath turns /proc/self into the process's number, which NamesOwnDescriptor does not
        // match, so a result still under /proc/ is turned down separately.
        if (resolved.front() == '/' && !NamesOwnDescriptor(resolved) && resolved.rfind("/proc/", 0) != 0)
            return resolved;
    }
    return absolute;
}
#endif
