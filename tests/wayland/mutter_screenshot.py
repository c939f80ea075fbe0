#!/usr/bin/python3
"""Takes a picture of mutter's first screen, as a screen recorder does: mutter's own screen-cast service
records the monitor into PipeWire and GStreamer keeps one frame. For tests on headless mutter only
(the service asks nobody; the program itself never uses it).
Usage: mutter_screenshot.py OUT.png"""
import subprocess
import sys

from gi.repository import Gio, GLib

SERVICE = "org.gnome.Mutter.ScreenCast"


def call(bus, path, interface, method, args, reply):
    return bus.call_sync(SERVICE, path, interface, method, args, GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, 10000, None)


def main():
    out = sys.argv[1]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    session = call(bus, "/org/gnome/Mutter/ScreenCast", SERVICE, "CreateSession",
                   GLib.Variant("(a{sv})", ({},)), "(o)").unpack()[0]
    stream = call(bus, session, SERVICE + ".Session", "RecordMonitor",
                  GLib.Variant("(sa{sv})", ("", {})), "(o)").unpack()[0]
    loop = GLib.MainLoop()
    node = []

    def added(_bus, _sender, _path, _interface, _signal, parameters):
        node.append(parameters.unpack()[0])
        loop.quit()

    bus.signal_subscribe(SERVICE, SERVICE + ".Stream", "PipeWireStreamAdded", stream, None,
                         Gio.DBusSignalFlags.NONE, added)
    call(bus, session, SERVICE + ".Session", "Start", None, "()")
    GLib.timeout_add_seconds(10, loop.quit)
    loop.run()
    try:
        if not node:
            print("no stream", file=sys.stderr)
            return 1
        return subprocess.run(["gst-launch-1.0", "-q", "pipewiresrc", "path=%d" % node[0], "num-buffers=1",
                               "!", "videoconvert", "!", "pngenc", "snapshot=true", "!", "filesink",
                               "location=" + out], timeout=30).returncode
    finally:
        call(bus, session, SERVICE + ".Session", "Stop", None, "()")


if __name__ == "__main__":
    sys.exit(main())
