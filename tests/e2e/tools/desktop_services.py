#!/usr/bin/python3
"""Stand-ins for the desktop's notification service and session manager on
the test session bus.

Prints one JSON line per event on stdout:
  {"event": "ready"}
  {"event": "notify", "id": 1, "app_name": ..., "replaces_id": 0, "app_icon": ...,
   "summary": ..., "body": ..., "actions": [...], "hints": [...], "urgency": 2}
  {"event": "register", "app_id": ..., "path": ...}
  {"event": "end-session-response", "is_ok": true, "reason": ""}
Reads one command per line on stdin:
  action <notification id> <action key>   the user picks an action
  query-end                               the session asks to end (QueryEndSession)
  end-session                             the session ends (EndSession)
Quits when stdin closes."""

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from standin import say, watch_commands  # noqa: E402

NOTIFICATIONS_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>"""

MANAGER_XML = """
<node>
  <interface name="org.gnome.SessionManager">
    <method name="RegisterClient">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <method name="UnregisterClient"><arg type="o" direction="in"/></method>
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="Uninhibit"><arg type="u" direction="in"/></method>
  </interface>
</node>"""

CLIENT_XML = """
<node>
  <interface name="org.gnome.SessionManager.ClientPrivate">
    <method name="EndSessionResponse">
      <arg type="b" direction="in"/><arg type="s" direction="in"/>
    </method>
    <signal name="Stop"/>
    <signal name="QueryEndSession"><arg type="u"/></signal>
    <signal name="EndSession"><arg type="u"/></signal>
    <signal name="CancelEndSession"/>
  </interface>
</node>"""

CLIENT_PATH = "/org/gnome/SessionManager/Client1"



class Services:
    def __init__(self, bus, loop):
        self.bus = bus
        self.loop = loop
        self.next_id = 1
        self.client_sender = None

    def notifications_call(self, conn, sender, path, iface, method, params, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("test", "vesk", "1", "1.2")))
        elif method == "Notify":
            app_name, replaces, icon, summary, body, actions, hints, timeout = params.unpack()
            nid = replaces if replaces else self.next_id
            if not replaces:
                self.next_id += 1
            say(event="notify", id=nid, app_name=app_name, replaces_id=replaces, app_icon=icon,
                summary=summary, body=body, actions=actions, hints=sorted(hints.keys()),
                urgency=hints.get("urgency"), desktop_entry=hints.get("desktop-entry"),
                timeout=timeout)
            invocation.return_value(GLib.Variant("(u)", (nid,)))
        elif method == "CloseNotification":
            (nid,) = params.unpack()
            say(event="close", id=nid)
            invocation.return_value(None)

    def manager_call(self, conn, sender, path, iface, method, params, invocation):
        if method == "RegisterClient":
            app_id, _ = params.unpack()
            self.client_sender = sender
            say(event="register", app_id=app_id, path=CLIENT_PATH)
            invocation.return_value(GLib.Variant("(o)", (CLIENT_PATH,)))
        elif method == "Inhibit":
            invocation.return_value(GLib.Variant("(u)", (1,)))
        else:
            invocation.return_value(None)

    def client_call(self, conn, sender, path, iface, method, params, invocation):
        if method == "EndSessionResponse":
            is_ok, reason = params.unpack()
            say(event="end-session-response", is_ok=is_ok, reason=reason)
        invocation.return_value(None)

    def command(self, line):
        words = line.split()
        if not words:
            return
        if words[0] == "action":
            self.bus.emit_signal(None, "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", "ActionInvoked",
                                 GLib.Variant("(us)", (int(words[1]), words[2])))
        elif words[0] in ("query-end", "end-session"):
            signal = "QueryEndSession" if words[0] == "query-end" else "EndSession"
            self.bus.emit_signal(self.client_sender, CLIENT_PATH,
                                 "org.gnome.SessionManager.ClientPrivate", signal,
                                 GLib.Variant("(u)", (0,)))
        self.bus.flush_sync(None)
        say(event="done", command=words[0])


def main():
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    services = Services(bus, loop)
    for xml, path, handler in (
        (NOTIFICATIONS_XML, "/org/freedesktop/Notifications", services.notifications_call),
        (MANAGER_XML, "/org/gnome/SessionManager", services.manager_call),
        (CLIENT_XML, CLIENT_PATH, services.client_call),
    ):
        info = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]
        bus.register_object(path, info, handler, None, None)

    owned = []

    def acquired(_conn, name):
        owned.append(name)
        if len(owned) == 2:
            say(event="ready")

    def lost(_conn, name):
        say(event="error", message=f"could not own {name}")
        loop.quit()

    ids = [Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                          acquired, lost)
           for name in ("org.freedesktop.Notifications", "org.gnome.SessionManager")]

    watch_commands(loop, services.command)
    loop.run()
    for owner in ids:
        Gio.bus_unown_name(owner)
    bus.flush_sync(None)


if __name__ == "__main__":
    main()
