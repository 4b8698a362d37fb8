#!/usr/bin/python3
"""Stand-ins for the two other paths that end a session, on the test session
bus: the desktop portal's session monitor (org.freedesktop.portal.Inhibit)
and logind's manager (org.freedesktop.login1; the app reaches it there when
DBUS_SYSTEM_BUS_ADDRESS names the session bus).

Usage: session_end_services.py portal|logind [file]
Prints one JSON line per event on stdout:
  {"event": "ready"}
  {"event": "monitor", "session": ...}           the app created a monitor
  {"event": "query-end-response", "session": ...}
  {"event": "inhibit", "what": ..., "who": ..., "why": ..., "mode": ...}
  {"event": "lock-released", "file": ...}        every copy of the lock is closed;
                                                 the text of [file] at that moment
  {"event": "done", "command": ...}
Reads one command per line on stdin:
  query-end | ending     the portal's session-state 2 or 3 to every monitor
  shutdown               logind's PrepareForShutdown(true)
Quits when stdin closes."""
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from standin import say, watch_commands  # noqa: E402

PORTAL_XML = """
<node>
  <interface name="org.freedesktop.portal.Inhibit">
    <method name="CreateMonitor">
      <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <method name="QueryEndResponse"><arg type="o" direction="in"/></method>
    <signal name="StateChanged"><arg type="o"/><arg type="a{sv}"/></signal>
  </interface>
</node>"""

LOGIND_XML = """
<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="h" direction="out"/>
    </method>
    <signal name="PrepareForShutdown"><arg type="b"/></signal>
  </interface>
</node>"""

PORTAL_PATH = "/org/freedesktop/portal/desktop"
LOGIND_PATH = "/org/freedesktop/login1"



def sender_part(sender):
    return sender.lstrip(":").replace(".", "_")


class Services:
    def __init__(self, bus, watched_file):
        self.bus = bus
        self.watched_file = watched_file
        self.monitors = []  # (owner, session handle)
        self.lock_watch = None

    def state(self, owner, session, value):
        self.bus.emit_signal(owner, PORTAL_PATH, "org.freedesktop.portal.Inhibit", "StateChanged",
                             GLib.Variant("(oa{sv})", (session, {
                                 "screensaver-active": GLib.Variant("b", False),
                                 "session-state": GLib.Variant("u", value)})))

    def portal_call(self, conn, sender, path, iface, method, params, invocation):
        if method == "CreateMonitor":
            _window, options = params.unpack()
            request = f"{PORTAL_PATH}/request/{sender_part(sender)}/{options['handle_token']}"
            session = (f"{PORTAL_PATH}/session/{sender_part(sender)}/"
                       f"{options['session_handle_token']}")
            invocation.return_value(GLib.Variant("(o)", (request,)))

            def answer():
                self.bus.emit_signal(sender, request, "org.freedesktop.portal.Request",
                                     "Response", GLib.Variant("(ua{sv})", (0, {
                                         "session_handle": GLib.Variant("s", session)})))
                self.state(sender, session, 1)
                self.monitors.append((sender, session))
                say(event="monitor", session=session)
                return False

            GLib.idle_add(answer)
        elif method == "QueryEndResponse":
            (session,) = params.unpack()
            say(event="query-end-response", session=session)
            invocation.return_value(None)

    def logind_call(self, conn, sender, path, iface, method, params, invocation):
        what, who, why, mode = params.unpack()
        say(event="inhibit", what=what, who=who, why=why, mode=mode)
        read_end, write_end = os.pipe()
        fds = Gio.UnixFDList.new()
        fds.append(write_end)
        os.close(write_end)
        invocation.return_value_with_unix_fd_list(GLib.Variant("(h)", (0,)), fds)

        def released(_fd, _condition):
            try:
                with open(self.watched_file, encoding="utf-8") as f:
                    text = f.read()
            except (OSError, TypeError):
                text = None
            say(event="lock-released", file=text)
            os.close(read_end)
            return False

        self.lock_watch = GLib.unix_fd_add_full(GLib.PRIORITY_DEFAULT, read_end,
                                                GLib.IOCondition.HUP | GLib.IOCondition.ERR,
                                                released)

    def command(self, line):
        words = line.split()
        if not words:
            return
        if words[0] in ("query-end", "ending"):
            for owner, session in self.monitors:
                self.state(owner, session, 2 if words[0] == "query-end" else 3)
        elif words[0] == "shutdown":
            self.bus.emit_signal(None, LOGIND_PATH, "org.freedesktop.login1.Manager",
                                 "PrepareForShutdown", GLib.Variant("(b)", (True,)))
        self.bus.flush_sync(None)
        say(event="done", command=words[0])


def main():
    role = sys.argv[1] if len(sys.argv) > 1 else "portal"
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    services = Services(bus, sys.argv[2] if len(sys.argv) > 2 else None)
    if role == "portal":
        xml, path, handler, name = (PORTAL_XML, PORTAL_PATH, services.portal_call,
                                    "org.freedesktop.portal.Desktop")
    else:
        xml, path, handler, name = (LOGIND_XML, LOGIND_PATH, services.logind_call,
                                    "org.freedesktop.login1")
    bus.register_object(path, Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0], handler, None,
                        None)

    def lost(_conn, lost_name):
        say(event="error", message=f"could not own {lost_name}")
        loop.quit()

    owner = Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                           lambda *_: say(event="ready"), lost)

    watch_commands(loop, services.command)
    loop.run()
    Gio.bus_unown_name(owner)
    bus.flush_sync(None)


if __name__ == "__main__":
    main()
