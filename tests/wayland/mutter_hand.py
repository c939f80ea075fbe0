#!/usr/bin/python3
"""The hand of a person on headless mutter, for tests: a pointer through mutter's own remote-desktop
service (no consent asked; the program itself never uses it). Reads commands from its input, one per
line, and answers each with "ok" once mutter has taken it:
  move X Y        the pointer to X, Y of the first screen
  press BUTTON    1 left, 3 right
  release BUTTON
Prints "ready" first."""
import sys

from gi.repository import Gio, GLib

RD = "org.gnome.Mutter.RemoteDesktop"
SC = "org.gnome.Mutter.ScreenCast"
BUTTONS = {1: 0x110, 3: 0x111}


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(service, path, interface, method, args=None, reply="()"):
        return bus.call_sync(service, path, interface, method, args, GLib.VariantType(reply),
                             Gio.DBusCallFlags.NONE, 10000, None).unpack()

    rd_session = call(RD, "/org/gnome/Mutter/RemoteDesktop", RD, "CreateSession", None, "(o)")[0]
    session_id = bus.call_sync(RD, rd_session, "org.freedesktop.DBus.Properties", "Get",
                               GLib.Variant("(ss)", (RD + ".Session", "SessionId")),
                               GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
    sc_session = call(SC, "/org/gnome/Mutter/ScreenCast", SC, "CreateSession",
                      GLib.Variant("(a{sv})", ({"remote-desktop-session-id": GLib.Variant("s", session_id)},)),
                      "(o)")[0]
    stream = call(SC, sc_session, SC + ".Session", "RecordMonitor", GLib.Variant("(sa{sv})", ("", {})), "(o)")[0]
    call(RD, rd_session, RD + ".Session", "Start")
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "move":
            call(RD, rd_session, RD + ".Session", "NotifyPointerMotionAbsolute",
                 GLib.Variant("(sdd)", (stream, float(words[1]), float(words[2]))))
        elif words[0] in ("press", "release"):
            call(RD, rd_session, RD + ".Session", "NotifyPointerButton",
                 GLib.Variant("(ib)", (BUTTONS[int(words[1])], words[0] == "press")))
        print("ok", flush=True)
    call(RD, rd_session, RD + ".Session", "Stop")
    return 0


if __name__ == "__main__":
    sys.exit(main())
