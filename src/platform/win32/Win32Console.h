#pragma once

// A program of the window subsystem has no console of its own: a command run from one prints into
// the console that started it. Output already sent elsewhere (a file, a pipe) stays there.
void AttachParentConsole();
