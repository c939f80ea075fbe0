#pragma once

#include <functional>

// SIGTERM, SIGINT and SIGHUP (the end of a session, Ctrl+C in a terminal) run onTerminate on the main
// thread, between two events, instead of killing the process where it stands: the program ends
// through its own exit path and closes its database. Call once, after the QCoreApplication exists.
bool HandleTerminationSignals(std::function<void()> onTerminate);
