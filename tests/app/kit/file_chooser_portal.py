#!/usr/bin/python3
"""A desktop portal's file chooser on the session bus, for the file-dialog tests.
Usage: file_chooser_portal.py [no-chooser]
Owns org.freedesktop.portal.Desktop and prints "ready". Each FileChooser.OpenFile or SaveFile call is
printed as one JSON line ("method", "parent", "title" and the options read back into plain values) and
waits for a line on standard input: "choose PATH[<TAB>PATH...]" answers with those paths as file URIs,
"cancel" answers that the person cancelled, "quit" leaves the bus without answering. With "no-chooser" the
name is owned but FileChooser is not served, so every call fails."""

import json
import sys
import threading
import urllib.parse

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
CHOOSER = "org.freedesktop.portal.FileChooser"
REQUEST = "org.freedesktop.portal.Request"


def plain(value):
    """A D-Bus value as JSON takes it: byte arrays as text without their final NUL."""
    if isinstance(value, dbus.Array) and value.signature == "y":
        return bytes(value).rstrip(b"\0").decode("utf-8", "replace")
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(item) for item in value]
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(key): plain(item) for key, item in value.items()}
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.UInt32, dbus.Int32, dbus.UInt64, dbus.Int64, dbus.Byte)):
        return int(value)
    return str(value)


class Request(dbus.service.Object):
    def __init__(self, bus, path, forget):
        super().__init__(bus, path)
        self.forget = forget
        self.closed = False

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        self.closed = True
        print(json.dumps({"method": "Close"}), flush=True)
        self.forget(self)

    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, code, results):
        pass


class Chooser(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.pending = []

    def forget(self, request):
        if request in self.pending:
            self.pending.remove(request)
        request.remove_from_connection()

    def ask(self, method, parent, title, options, sender):
        token = str(options.get("handle_token", "t%d" % len(self.pending)))
        path = "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), token)
        request = Request(self.bus, path, self.forget)
        self.pending.append(request)
        call = {"method": method, "parent": str(parent), "title": str(title), "options": plain(options)}
        print(json.dumps(call), flush=True)
        return dbus.ObjectPath(path)

    @dbus.service.method(CHOOSER, in_signature="ssa{sv}", out_signature="o", sender_keyword="sender")
    def OpenFile(self, parent, title, options, sender=None):
        return self.ask("OpenFile", parent, title, options, sender)

    @dbus.service.method(CHOOSER, in_signature="ssa{sv}", out_signature="o", sender_keyword="sender")
    def SaveFile(self, parent, title, options, sender=None):
        return self.ask("SaveFile", parent, title, options, sender)

    def answer(self, line):
        if not self.pending:
            print(json.dumps({"error": "nothing asked"}), flush=True)
            return
        request = self.pending.pop(0)
        if line.startswith("choose "):
            uris = ["file://" + urllib.parse.quote(path) for path in line[len("choose "):].split("\t")]
            request.Response(dbus.UInt32(0), dbus.Dictionary({"uris": dbus.Array(uris, signature="s")},
                                                             signature="sv"))
        else:
            request.Response(dbus.UInt32(1), dbus.Dictionary({}, signature="sv"))
        GLib.timeout_add(200, lambda: request.remove_from_connection() and False)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    chooser = None if sys.argv[1:] == ["no-chooser"] else Chooser(bus)
    loop = GLib.MainLoop()

    def read_input():
        for line in sys.stdin:
            line = line.rstrip("\n")
            if line == "quit":
                break
            if chooser is not None:
                GLib.idle_add(lambda text=line: chooser.answer(text) and False)
        GLib.idle_add(loop.quit)

    threading.Thread(target=read_input, daemon=True).start()
    print("ready", flush=True)
    loop.run()
    del name


main()
