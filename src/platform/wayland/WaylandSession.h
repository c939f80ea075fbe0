#pragma once

struct PlatformServices;

// The services of a Wayland session: the pointer through the compositor's virtual pointer (wlroots
// desktops), kwin's fake input (KDE Plasma) or the desktop's remote-desktop portal (GNOME), capture
// through an overlay. No Wayland program may read the pointer's position. Where no route serves, the
// session cannot click, and the services say why and what the person can do.
void UseWaylandSession(PlatformServices& services);
