#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The step list's file on the system's disk: read whole, or replaced whole. One implementation per
// system (ListFilePosix.cpp, ListFileWin32.cpp); file is a path as the system takes it (bytes, UTF-8
// on Windows).

enum class ListFileRead {
    Ok,
    Unreadable, // cannot be opened or read
    NotRegular, // a pipe, a device, a folder
    TooLarge,   // more than the limit
};
// Opened without waiting (a pipe without a writer would wait for ever), then only what was opened is
// looked at and read: nothing can be swapped in between.
ListFileRead ReadListFile(const std::string& file, std::size_t limit, std::string& bytes);

struct ListFileWrite {
    enum class Outcome {
        Written,
        NotPlainFile, // something that is not a plain file stands at the name: left untouched
        Failed,       // reason says why
        Abandoned,    // produce gave nothing to write
    };
    Outcome outcome = Outcome::Written;
    std::string reason;
};
// Looks at what stands at the name first, then asks produce for the bytes, writes them beside the
// target and puts them in its place only once they are whole on the disk: a full disk or a crash
// leaves the old file as it was. Through a link the file it names is replaced.
ListFileWrite ReplaceListFile(const std::string& file,
                              const std::function<bool(std::string& bytes)>& produce);

// Writes all bytes to an open descriptor (standard output); false with the system's reason.
bool WriteAllTo(int fd, const std::string& bytes, std::string& reason);
