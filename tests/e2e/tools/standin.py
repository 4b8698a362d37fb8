"""What every stand-in on the test session bus shares with its JS launcher
(tests/e2e/lib/standIn.mjs): events out as JSON lines on stdout, commands in
as lines on stdin, and an end when stdin closes."""
import json
import sys

from gi.repository import GLib


def say(**event):
    print(json.dumps(event, ensure_ascii=False), flush=True)


def watch_commands(loop, on_line):
    """Calls on_line(line) for each line read on stdin; quits loop once stdin closes."""

    def on_stdin(channel, condition):
        # A last line may arrive together with the hang-up: read it first.
        line = channel.readline() if condition & GLib.IO_IN else ""
        if not line:
            loop.quit()
            return False
        on_line(line)
        return True

    channel = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(channel, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR,
                      on_stdin)
