#!/usr/bin/python3
"""A copy of the app caught while it quits: it owns the application id on the
test session bus and, asked for its actions by a new start, leaves the bus
without answering.

Usage: leaving_copy.py <application id>
Prints "ready" once it owns the id and "left" when it has gone."""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

ACTIONS_XML = """
<node>
  <interface name="org.gtk.Actions">
    <method name="DescribeAll"><arg type="a{s(bgav)}" direction="out"/></method>
  </interface>
</node>"""

DO_NOT_QUEUE = 4
PRIMARY_OWNER = 1


def main():
    app_id = sys.argv[1]
    loop = GLib.MainLoop()
    address = Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None)
    bus = Gio.DBusConnection.new_for_address_sync(
        address,
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)

    def call(_conn, _sender, _path, _iface, _method, _params, _invocation):
        bus.close_sync(None)  # gone without an answer
        print("left", flush=True)
        loop.quit()

    info = Gio.DBusNodeInfo.new_for_xml(ACTIONS_XML).interfaces[0]
    bus.register_object("/" + app_id.replace(".", "/"), info, call, None, None)
    (answer,) = bus.call_sync(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        GLib.Variant("(su)", (app_id, DO_NOT_QUEUE)), GLib.VariantType("(u)"),
        Gio.DBusCallFlags.NONE, -1, None).unpack()
    if answer != PRIMARY_OWNER:
        sys.exit(f"could not own {app_id} (RequestName answered {answer})")
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    main()
