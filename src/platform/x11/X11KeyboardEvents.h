#pragma once

// The toolkit's X connection asks the server for a keyboard-state notification on every change of
// that state, pointer buttons included. A program that synthesises thousands of clicks would then
// be woken for each of its own clicks, and the server would have to send them. Keeps the toolkit's
// selection to the parts of the keyboard state it uses (modifiers and groups).
bool SelectKeyboardStateWithoutPointerButtons();
