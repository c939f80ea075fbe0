#pragma once

#include <string>

// Each system has its own definition (posix/ExecutableFile.cpp).

// The running executable's absolute path as the bytes the system gives (links resolved), read once at
// the first call. A folder name need not be UTF-8: these bytes still name the file, where a decoded
// QString would have lost them.
std::string ExecutableFile();

// The folder part of a path (bytes up to the last "/"; "/" for a file in the root).
std::string FolderOf(const std::string& path);
