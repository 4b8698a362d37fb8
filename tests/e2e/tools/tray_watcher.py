#!/usr/bin/python3
"""Stand-in for the desktop's tray on the test session bus: an
org.kde.StatusNotifierWatcher that takes item registrations, and the tray
host's side of an item (its title, its menu over com.canonical.dbusmenu, its
secondary activation).

Usage: tray_watcher.py <host registered: 0 or 1>
Prints {"event": "ready"} once it owns the watcher's name, {"event":
"registered", "service": ...} for every item that registers, {"event":
"asked"} for every read of IsStatusNotifierHostRegistered, and {"event":
"done", ...} after each command. Commands on stdin:
  host <0|1>       a tray host comes or goes (StatusNotifierHost(Un)Registered)
  probe            done carries "title" of the last item, or "gone": true
  menu             done carries "labels", the item's menu entries in order
  click <label>    sends the menu entry's "clicked" event
  activate         the item's SecondaryActivate (a middle click)
Quits when stdin closes."""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from standin import say, watch_commands  # noqa: E402

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>"""

PATH = "/StatusNotifierWatcher"
IFACE = "org.kde.StatusNotifierWatcher"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"
TIMEOUT_MS = 60000



def main():
    host = [len(sys.argv) > 1 and sys.argv[1] == "1"]
    items = []  # (bus name, object path) in registration order
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = params.unpack()
            # An item names its object path, or a bus name with the default path.
            item = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            items.append(item)
            say(event="registered", service=service, sender=sender)
            invocation.return_value(None)
            conn.emit_signal(None, PATH, IFACE, "StatusNotifierItemRegistered",
                             GLib.Variant("(s)", (item[0] + item[1],)))
        else:
            invocation.return_value(None)

    def get_property(conn, sender, path, iface, name):
        if name == "IsStatusNotifierHostRegistered":
            say(event="asked")
            return GLib.Variant("b", host[0])
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return GLib.Variant("as", [a + b for a, b in items])

    info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
    bus.register_object(PATH, info, call, get_property, None)

    def acquired(_conn, _name):
        say(event="ready")

    def lost(_conn, name):
        say(event="error", message=f"could not own {name}")
        loop.quit()

    owner = Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher",
                                           Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired, lost)

    def item_call(interface, method, args, reply_type=None):
        name, path = items[-1]
        return bus.call_sync(name, path, interface, method, args,
                             GLib.VariantType.new(reply_type) if reply_type else None,
                             Gio.DBusCallFlags.NONE, TIMEOUT_MS, None)

    def item_property(name):
        reply = item_call("org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", (ITEM_IFACE, name)), "(v)")
        return reply.unpack()[0]

    def menu_entries():
        menu_path = item_property("Menu")
        name = items[-1][0]
        reply = bus.call_sync(name, menu_path, MENU_IFACE, "GetLayout",
                              GLib.Variant("(iias)", (0, -1, ["label", "visible"])),
                              GLib.VariantType.new("(u(ia{sv}av))"), Gio.DBusCallFlags.NONE,
                              TIMEOUT_MS, None)
        _revision, (_root, _props, children) = reply.unpack()
        entries = [(child[0], child[1].get("label", "")) for child in children
                   if child[1].get("visible", True)]
        return menu_path, entries

    def run(words):
        if words[0] == "host":
            host[0] = words[1] == "1"
            signal = "StatusNotifierHostRegistered" if host[0] else "StatusNotifierHostUnregistered"
            bus.emit_signal(None, PATH, IFACE, signal, None)
            bus.flush_sync(None)
            return {}
        if words[0] == "probe":
            if not items:
                return {"gone": True}
            try:
                return {"title": item_property("Title")}
            except GLib.Error:
                return {"gone": True}
        if not items:
            return {"error": "no item has registered"}
        if words[0] == "menu":
            return {"labels": [label for _id, label in menu_entries()[1]]}
        if words[0] == "click":
            label = " ".join(words[1:])
            menu_path, entries = menu_entries()
            ids = [entry_id for entry_id, entry_label in entries if entry_label == label]
            if not ids:
                return {"error": f"no menu entry {label}"}
            bus.call_sync(items[-1][0], menu_path, MENU_IFACE, "Event",
                          GLib.Variant("(isvu)", (ids[0], "clicked", GLib.Variant("i", 0), 0)),
                          None, Gio.DBusCallFlags.NONE, TIMEOUT_MS, None)
            return {}
        if words[0] == "activate":
            item_call(ITEM_IFACE, "SecondaryActivate", GLib.Variant("(ii)", (0, 0)))
            return {}
        return {"error": f"unknown command {words[0]}"}

    def on_line(line):
        words = line.split()
        if words:
            try:
                say(event="done", **run(words))
            except GLib.Error as error:
                say(event="done", error=error.message)

    watch_commands(loop, on_line)
    loop.run()
    Gio.bus_unown_name(owner)
    bus.flush_sync(None)


if __name__ == "__main__":
    main()
