#!/usr/bin/env python3
"""The window target's dialogs on a real X desktop (Xvfb with openbox, from session.py): with a dialog open
the program still has one visible X window, a picture of the screen shows the scrim darkening the window,
Tab presses sent by xdotool keep the focus inside the dialog and xdotool's Escape closes it.

window_x11.py PATH/TO/olvik-ui-script. Exits 0 when every check holds."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from PIL import Image  # noqa: E402
from ui_script import Script, visible_windows, wait_for, xdotool  # noqa: E402
from session import Session  # noqa: E402

SCRIPT = sys.argv[1]
SIZE = (800, 600)


def corner_brightness(session, window_x, window_y):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "screen.png")
        session.shot(path)
        image = Image.open(path).convert("RGB")
        r, g, b = image.getpixel((window_x + 4, window_y + 4))
        return r + g + b


def main():
    failures = []
    with Session() as session:
        env = session.env
        script = Script(env, SCRIPT, "window", SIZE)
        try:
            window = script.window(by_pid=True)
            position = xdotool(env, "getwindowgeometry", "--shell", window)
            values = dict(line.split("=") for line in position.split())
            wx, wy = int(values["X"]), int(values["Y"])
            before = corner_brightness(session, wx, wy)

            script.step("dialog d1")
            visible = wait_for(lambda: visible_windows(env, script.process.pid))
            if len(visible) != 1:
                failures.append(f"with a dialog open the program has {len(visible)} visible X windows")
            after = corner_brightness(session, wx, wy)
            if not after < before * 0.8:
                failures.append(f"the scrim does not darken the window: corner {before} before, {after} after")

            for press in range(12):
                xdotool(env, "key", "--window", window, "shift+Tab" if press % 5 == 4 else "Tab")
                focus = wait_for(lambda: script.step("dump focus"))
                focus_id = (focus or {}).get("id", "")
                if not focus_id.startswith("d1"):
                    failures.append(f"Tab {press} moved the focus out of the dialog, to {focus_id!r}")
                    break

            xdotool(env, "key", "--window", window, "Escape")
            closed = wait_for(lambda: script.step("dump dialogs") == [])
            if not closed:
                failures.append(f"Escape did not close the dialog: {script.step('dump dialogs')}")
            log = script.step("dump log")
            if any(not line.startswith("dialog ") for line in log):
                failures.append(f"keys reached the views behind the dialog: {log}")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-window-failure.png")
            print(f"the screen: {os.path.abspath('x11-window-failure.png')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
