#pragma once

#include <string>
#include <string_view>

// The Exec value of a desktop entry that runs exactly this program, with no argument: the path as
// one quoted argument, with the characters that quoting requires escaped, then every backslash
// doubled as the string type of the file asks, and "%" written as "%%" so that no field code is read
// into it. A launcher that follows the Desktop Entry Specification runs this path and nothing else,
// whatever blanks, quotes, "$", backticks or backslashes it holds.
std::string DesktopEntryExec(std::string_view executablePath);

// Whether the common launchers start an entry for this path. GLib's launcher and systemd's autostart
// generator refuse a "%" or a backslash in the program's path although the rules allow them written
// as DesktopEntryExec writes them; a desktop entry is UTF-8 and holds no control characters (a line
// break among them), so no other path can be written at all.
bool LaunchersCanStart(std::string_view executablePath);

// A desktop entry's string value as written in the file: backslash, line breaks and tabs escaped.
std::string DesktopEntryString(std::string_view text);

// The whole autostart entry that starts the executable at log-on.
std::string AutostartEntry(std::string_view name, std::string_view executablePath);

// The whole application entry through which KDE Plasma's compositor lets the executable drive the
// pointer (its fake input): kwin offers the interfaces an entry lists to the program its Exec line starts.
// Hidden from the menus: the installed entry is the one a person starts.
std::string FakeInputEntry(std::string_view name, std::string_view executablePath);
