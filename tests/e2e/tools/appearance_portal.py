#!/usr/bin/python3
"""Stand-in for the desktop's settings portal on the test session bus: answers
org.freedesktop.portal.Settings Read/ReadOne/ReadAll for
org.freedesktop.appearance color-scheme.

Usage: appearance_portal.py <initial color-scheme: 0 none, 1 dark, 2 light>
Prints {"event": "ready"} once it owns the portal's name, {"event": "read"}
for every read, {"event": "done"} after each command. Reads commands on stdin:
  scheme <n>    the desktop changes its preference (SettingChanged)
Quits when stdin closes."""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from standin import say, watch_commands  # noqa: E402

PORTAL_XML = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll">
      <arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/>
    </method>
    <method name="Read">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/>
    </method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>"""

PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.Settings"
NS, KEY = "org.freedesktop.appearance", "color-scheme"



def main():
    scheme = [int(sys.argv[1]) if len(sys.argv) > 1 else 0]
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(conn, sender, path, iface, method, params, invocation):
        say(event="read", method=method)
        value = GLib.Variant("u", scheme[0])
        if method == "ReadAll":
            invocation.return_value(GLib.Variant("(a{sa{sv}})", ({NS: {KEY: value}},)))
            return
        ns, key = params.unpack()
        if (ns, key) != (NS, KEY):
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "not found")
        elif method == "Read":
            # Read's reply is wrapped twice, as the first portal versions sent it.
            invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", value),)))
        else:
            invocation.return_value(GLib.Variant("(v)", (value,)))

    def get_property(conn, sender, path, iface, name):
        return GLib.Variant("u", 2)

    info = Gio.DBusNodeInfo.new_for_xml(PORTAL_XML).interfaces[0]
    bus.register_object(PATH, info, call, get_property, None)

    def acquired(_conn, _name):
        say(event="ready")

    def lost(_conn, name):
        say(event="error", message=f"could not own {name}")
        loop.quit()

    owner = Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop",
                                           Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired, lost)

    def on_line(line):
        words = line.split()
        if words and words[0] == "scheme":
            scheme[0] = int(words[1])
            bus.emit_signal(None, PATH, IFACE, "SettingChanged",
                            GLib.Variant("(ssv)", (NS, KEY, GLib.Variant("u", scheme[0]))))
            bus.flush_sync(None)
        say(event="done")

    watch_commands(loop, on_line)
    loop.run()
    Gio.bus_unown_name(owner)
    bus.flush_sync(None)


if __name__ == "__main__":
    main()
