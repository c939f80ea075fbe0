#pragma once

// Ends the process at once with the exit code: buffered output is written, nothing else runs (no
// destructors, no handlers that could still open a box or click).
[[noreturn]] void EndProcess(int exitCode);
