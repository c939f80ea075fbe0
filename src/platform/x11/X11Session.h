#pragma once

struct PlatformServices;

// The services of an X11 session that Qt reaches through xcb: the pointer through XTest, the hot keys
// and the taskbar states. Without XTest (or without a connection for the pointer) the session cannot
// click, and the services say why.
void UseX11Session(PlatformServices& services);
