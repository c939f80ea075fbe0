#pragma once

#include <string>

// Desktop entry files in the user's folders: written whole or not at all, read back to compare.
namespace EntryFile {
// Makes the folder and its parents as far as they are missing (mode 0700 for new ones).
bool MakeFolders(const std::string& folder);
// Writes the file through a temporary file renamed into place, mode 0644, making its folder first.
bool Write(const std::string& folder, const std::string& path, const std::string& content);
// True when the file (not a link) holds exactly that.
bool Holds(const std::string& path, const std::string& content);
} // namespace EntryFile
