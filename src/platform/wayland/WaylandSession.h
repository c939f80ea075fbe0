#pragma once

struct PlatformServices;

// The services of a Wayland session: the pointer through the compositor's virtual pointer (wlroots
// desktops), else through the desktop's remote-desktop portal (GNOME), capture through an overlay. No
// Wayland program may take global keys (the command line serves instead) or read the pointer's
// position. Where neither route is offered, the session cannot click, and the services say why.
void UseWaylandSession(PlatformServices& services);
