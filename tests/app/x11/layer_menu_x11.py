#!/usr/bin/env python3
"""The layer context menu on a real X desktop (Xvfb with openbox, from session.py): xdotool right-clicks
the layer-menu target's canvas, walks the menu with the arrow keys and chooses "Move to Page", then
"Archive"; the script's dump shows the selected layer on that page. A second right-click chooses "Copy",
which reaches the canvas's handler while the text field keeps the focus. Pictures of the screen with the
layer menu and with the menu bar's "File" menu open go to ui-shots/x11/.

layer_menu_x11.py PATH/TO/olvik-ui-script. Exits 0 when every check holds."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402
from ui_script import Script, centre, wait_for, xdotool  # noqa: E402

SCRIPT = sys.argv[1]
SIZE = (800, 640)
SHOTS = os.path.abspath(os.path.join("ui-shots", "x11"))


def open_menu(script):
    """The open menu's entries, or None while no menu is open."""
    try:
        return script.step("dump menu")
    except AssertionError:
        return None


def main():
    failures = []
    os.makedirs(SHOTS, exist_ok=True)
    with Session() as session:
        env = session.env
        script = Script(env, SCRIPT, "layer-menu", SIZE)
        try:
            window = script.window()
            x, y = centre(script.step("dump name-field"))
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")
            script.step("select plain,child")

            canvas = script.step("dump layer-canvas")
            cx, cy = canvas["geometry"][0] + 40, canvas["geometry"][1] + 30
            xdotool(env, "mousemove", "--window", window, str(cx), str(cy), "click", "3")
            shown = wait_for(lambda: open_menu(script))
            if not shown or shown[-1] != "  Archive":
                raise AssertionError(f"the right-click opened no layer menu: {shown}")
            session.shot(os.path.join(SHOTS, "layer-menu.png"))
            # Up from nothing chosen: the last entry, "Move to Page"; Right opens it on "Home"; Down: "Archive".
            for key in ("Up", "Right", "Down", "Return"):
                xdotool(env, "key", key)
                wait_for(lambda: False, timeout=0.15)
            moved = wait_for(lambda: (script.step("dump pages") or {}).get("plain") == 2)
            if not moved:
                failures.append(f"the layer did not move to page 2: {script.step('dump pages')}")

            xdotool(env, "mousemove", "--window", window, str(cx), str(cy), "click", "3")
            if not wait_for(lambda: open_menu(script)):
                raise AssertionError("the second right-click opened no menu")
            for key in ("Down", "Return"):
                xdotool(env, "key", key)
                wait_for(lambda: False, timeout=0.15)
            copied = wait_for(lambda: script.step("dump log") == ["canvas design::Copy"])
            if not copied:
                failures.append(f"Copy did not reach the canvas; log: {script.step('dump log')}")
            focus = script.step("dump focus") or {}
            if focus.get("id") != "name-field":
                failures.append(f"the focus left the text field for {focus.get('id')!r}")

            script.step("menu-bar")
            for key in ("Down", "Right"):
                xdotool(env, "key", key)
                wait_for(lambda: False, timeout=0.15)
            session.shot(os.path.join(SHOTS, "file-menu.png"))
            xdotool(env, "key", "Escape")
            xdotool(env, "key", "Escape")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-layer-menu-failure.png")
            print(f"the screen: {os.path.abspath('x11-layer-menu-failure.png')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
