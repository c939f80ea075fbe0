#pragma once

#include <string>

// The user's own application entry that names a copy of the program run from where no installed entry
// names it (a build folder, an unpacked archive), so that KDE Plasma offers it fake input. One entry per
// executable path, in $XDG_DATA_HOME/applications (else ~/.local/share/applications).
namespace KdeFakeInputEntry {
// The entry's path for the executable; empty when neither the data folder nor a home is known.
std::string PathFor(const std::string& executablePath);

enum class Outcome {
    AlreadyThere, // the entry was there as it would be written
    Written,      // written now: kwin reads it at the next connection
    NotWritten,   // the folder or the file cannot be written, or the path is one no entry can name
};
Outcome Ensure(const std::string& name, const std::string& executablePath);
} // namespace KdeFakeInputEntry
