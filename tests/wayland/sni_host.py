#!/usr/bin/python3
# A StatusNotifierItem host as swaybar is one: owns the watcher, takes the item's registration, and
# on a line "activate" or "menu" from stdin calls the item's Activate or ContextMenu at (10, 10).
# As the hosts that draw the menu themselves (KDE's, GNOME's extension), "layout" reads the menu the
# item exports (com.canonical.dbusmenu) and prints "layout LABEL|LABEL|...", and "click LABEL" sends
# that item's "clicked" event.
# Prints "registered" once an item is in place and "called NAME" after each call.
import sys

from gi.repository import Gio, GLib

WATCHER = """
<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
</interface></node>"""
items = []


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        name = parameters.unpack()[0]
        # Qt passes its service name; others pass an object path on their own connection.
        items.append((sender, name) if name.startswith("/") else (name, "/StatusNotifierItem"))
        print("registered", flush=True)
    invocation.return_value(None)


def on_property(connection, sender, path, interface, name):
    return {
        "RegisteredStatusNotifierItems": GLib.Variant("as", [i[0] + i[1] for i in items]),
        "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
        "ProtocolVersion": GLib.Variant("i", 0),
    }[name]


bus = Gio.bus_get_sync(Gio.BusType.SESSION)
bus.register_object("/StatusNotifierWatcher", Gio.DBusNodeInfo.new_for_xml(WATCHER).interfaces[0],
                    on_call, on_property, None)
Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE, None, None)


def on_line(channel, condition):
    line = sys.stdin.readline().strip()
    if not line:
        loop.quit()
        return False
    command, _, label = line.partition(" ")
    service, path = items[-1]
    if command in ("layout", "click"):
        entries = menu_entries(service, path)
        if command == "layout":
            print("layout", "|".join(text for _, text in entries), flush=True)
            return True
        ids = [entry for entry, text in entries if text == label]
        bus.call_sync(service, menu_path(service, path), "com.canonical.dbusmenu", "Event",
                      GLib.Variant("(isvu)", (ids[0], "clicked", GLib.Variant("i", 0), 0)), None,
                      Gio.DBusCallFlags.NONE, 5000, None)
        print("called click", flush=True)
        return True
    method = {"activate": "Activate", "menu": "ContextMenu"}[command]
    bus.call_sync(service, path, "org.kde.StatusNotifierItem", method, GLib.Variant("(ii)", (10, 10)),
                  None, Gio.DBusCallFlags.NONE, 5000, None)
    print("called", method, flush=True)
    return True


def menu_path(service, path):
    reply = bus.call_sync(service, path, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), None,
                          Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


# The menu's entries below its root, as (id, label) with the access keys' underscores taken out.
def menu_entries(service, path):
    reply = bus.call_sync(service, menu_path(service, path), "com.canonical.dbusmenu", "GetLayout",
                          GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE, 5000, None)
    _, (_, _, children) = reply.unpack()
    entries = []
    for entry, properties, _ in children:
        if properties.get("type") != "separator" and properties.get("visible", True):
            entries.append((entry, properties.get("label", "").replace("_", "")))
    return entries


GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_line)
print("ready", flush=True)
loop = GLib.MainLoop()
loop.run()
