#!/usr/bin/env python3
"""Where assistive technology sees a control: the shown accessible whose description is the element id,
in an application whose name contains "olvik", read over AT-SPI with pyatspi (on the session bus's
accessibility bus; the program needs QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1).

As a module: `extents(description)` gives (x, y, width, height) on the screen, or None.
As a program: atspi.py DESCRIPTION prints them as JSON ([x, y, width, height], or null)."""
import json
import sys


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


if __name__ == "__main__":
    box = extents(sys.argv[1])
    print(json.dumps(list(box) if box else None))
