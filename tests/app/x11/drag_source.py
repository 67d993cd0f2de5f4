#!/usr/bin/env python3
"""A GTK window that drags files, as a file manager does: a button filling a 160 x 80 window named
"olvik drag source" offers the text/uri-list of the paths listed in LIST_FILE, one a line, read again at
every drag. Prints "ready" once the window is shown.

drag_source.py LIST_FILE"""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

LIST = sys.argv[1]


def uris():
    with open(LIST, encoding="utf-8") as f:
        return [GLib.filename_to_uri(os.path.abspath(line.rstrip("\n")), None) for line in f if line.strip()]


def main():
    window = Gtk.Window(title="olvik drag source")
    window.set_default_size(160, 80)
    button = Gtk.Button(label="files")
    button.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    button.drag_source_add_uri_targets()
    button.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris(uris()))
    window.add(button)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()

    def ready():
        print("ready", flush=True)
        return False

    GLib.timeout_add(200, ready)
    Gtk.main()


if __name__ == "__main__":
    main()
