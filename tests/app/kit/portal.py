#!/usr/bin/python3
"""A desktop portal's appearance setting on the session bus, for the appearance tests.
Usage: portal.py SCHEME | silent
Answers Settings.Read("org.freedesktop.appearance", "color-scheme") with SCHEME (an unsigned number, in
the portal's variant of a variant), or never answers when "silent". Prints "ready" once it owns its name;
each number read from standard input becomes the setting and is signalled with SettingChanged."""

import sys
import threading

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SETTINGS = "org.freedesktop.portal.Settings"


class Portal(dbus.service.Object):
    def __init__(self, bus, scheme):
        super().__init__(bus, PATH)
        self.scheme = scheme

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v", async_callbacks=("reply", "fail"))
    def Read(self, namespace, key, reply, fail):
        if self.scheme is None:
            return  # never answers
        if (namespace, key) != ("org.freedesktop.appearance", "color-scheme"):
            fail(dbus.exceptions.DBusException("not found", name="org.freedesktop.portal.Error.NotFound"))
            return
        reply(dbus.types.UInt32(self.scheme, variant_level=2))

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    scheme = None if sys.argv[1] == "silent" else int(sys.argv[1])
    name = dbus.service.BusName(NAME, bus)
    portal = Portal(bus, scheme)
    loop = GLib.MainLoop()

    def change(value):
        portal.scheme = value
        portal.SettingChanged("org.freedesktop.appearance", "color-scheme", dbus.types.UInt32(value))
        return False

    def read_input():
        for line in sys.stdin:
            GLib.idle_add(change, int(line))
        GLib.idle_add(loop.quit)

    threading.Thread(target=read_input, daemon=True).start()
    print("ready", flush=True)
    loop.run()
    del name


main()
