#pragma once

#include <string>
#include <vector>

// What the program was started to do: run (the window), or send one of the F-key actions to the copy
// that runs already, as scripts and desktops without global keys do.
enum class CommandKind {
    Start,   // no command: the program itself
    Help,    // --help, -h
    Capture, // --capture: F1
    Run,     // --run: F2
    Window,  // --window: F3
    Quit,    // --quit: F4
    Show,    // a second start: the running copy shows its window
    Export,  // --export FILE
    Import,  // --import FILE
    Invalid, // a command given wrongly; error says how
};

struct CommandLine {
    CommandKind kind = CommandKind::Start;
    std::string file;  // of export and import, raw bytes as given
    std::string error; // of Invalid: the text for the person
};

// Reads the arguments after the program's name: the program's own commands, and the toolkit's options
// (-platform and the like), which are left to it and start the program. Anything else is Invalid.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The request that carries a command to the running copy, and back. A request a later copy sends
// without a word is Show, as older copies do; one this copy does not know is Invalid.
std::string RequestFor(CommandKind kind, const std::string& file = {});
CommandLine ParseRequest(const std::string& request);

// A file named relative to the working folder, made absolute: the running copy works elsewhere.
std::string AbsoluteFile(const std::string& file);

// Whether a path names a descriptor of the process that opens it (/dev/stdout, /dev/fd/N, /proc/self/…):
// in the running copy it would be the copy's own.
bool NamesOwnDescriptor(const std::string& file);
// The file as the running copy is to get it: absolute; this command's own standard output as "-" for
// an export; another of its descriptors as the file it is open on.
std::string FileForHolder(CommandKind kind, const std::string& file);
