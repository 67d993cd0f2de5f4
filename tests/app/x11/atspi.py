#!/usr/bin/env python3
"""Where assistive technology sees a control: the shown accessible whose description is the element id,
in an application whose name contains "olvik", read over AT-SPI with pyatspi (on the session bus's
accessibility bus; the program needs QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1).

As a module: `extents(description)` gives (x, y, width, height) on the screen, or None; `focused()` the
description of the focused control; `walk(env, key)` the controls a key (Tab, Shift+Tab) visits in turn.
As a program: atspi.py DESCRIPTION prints them as JSON ([x, y, width, height], or null)."""
import json
import sys
import time


def extents(description):
    import pyatspi

    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or "olvik" not in (app.name or ""):
            continue
        found = pyatspi.findDescendant(
            app, lambda a: a is not None and a.description == description
            and a.getState().contains(pyatspi.STATE_SHOWING))
        if found is not None:
            box = found.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            return box.x, box.y, box.width, box.height
    return None


def focused():
    """The element id of the focused control of the program, or None."""
    import pyatspi

    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or "olvik" not in (app.name or ""):
            continue
        found = pyatspi.findDescendant(
            app, lambda a: a is not None and a.getState().contains(pyatspi.STATE_FOCUSED)
            and a.getState().contains(pyatspi.STATE_SHOWING))
        if found is not None:
            return found.description or found.name or ""
    return None


def walk(env, key, limit=80):
    """The ids the focus visits under `key` (xdotool's name) until it comes back round, from the menu button;
    the first id seen twice other than the first one is reported as a repeat."""
    from ui_script import wait_for, xdotool

    seen = []
    repeat = None
    for _ in range(limit):
        before = focused()
        xdotool(env, "key", "--clearmodifiers", key)
        now = wait_for(lambda: (lambda f: f if f is not None and f != before else None)(focused()), timeout=3)
        if now is None:
            now = focused()
        if now in seen:
            if now != seen[0]:
                repeat = now
            break
        seen.append(now)
    if "menu-button" in seen:
        at = seen.index("menu-button")
        seen = seen[at:] + seen[:at]
    return seen, repeat


if __name__ == "__main__":
    box = extents(sys.argv[1])
    print(json.dumps(list(box) if box else None))
