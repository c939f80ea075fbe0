/*
 * Flushes all stdio output streams first, since _Exit discards their buffers.
 */
#include "platform/posix/EndProcess.h"

#include <cstdio>
#include <cstdlib>

void EndProcess(int exitCode) {
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
