#!/usr/bin/python3
# A real toolkit's window for the Wayland tests: GTK 3, under Xwayland when GDK_BACKEND=x11.
#   gtk_target.py TITLE WIDTH HEIGHT
# Prints "ready" once the window is mapped, then "press|release BUTTON X Y TIME" for each button event,
# X and Y on the root (for an X11 client under Xwayland: the compositor's layout). A fixed size makes
# sway float it.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

title, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
window = Gtk.Window(title=title)
window.set_size_request(width, height)
window.set_resizable(False)
area = Gtk.EventBox()
window.add(area)

KINDS = {Gdk.EventType.BUTTON_PRESS: "press", Gdk.EventType.BUTTON_RELEASE: "release"}


def on_button(_widget, event):
    # A double click also reports 2BUTTON_PRESS after its second press: not a button event of its own.
    if event.type in KINDS:
        print(KINDS[event.type], event.button, int(event.x_root), int(event.y_root), event.time, flush=True)
    return True


area.connect("button-press-event", on_button)
area.connect("button-release-event", on_button)
window.connect("map-event", lambda *_: print("ready", flush=True))
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
