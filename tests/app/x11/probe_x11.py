#!/usr/bin/env python3
"""olvik-ui-script's probe on a real X desktop (Xvfb with openbox, from session.py): xdotool types into
the probe's line edit and clicks its OK button through the X server, the script's dump shows both, xprop
names the window and xdotool's geometry equals the requested size.

probe_x11.py PATH/TO/olvik-ui-script. Exits 0 when every check holds."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402
from ui_script import Script, centre, wait_for, xdotool  # noqa: E402

SCRIPT = sys.argv[1]
SIZE = (800, 600)


def main():
    failures = []
    with Session() as session:
        env = session.env
        script = Script(env, SCRIPT, "probe", SIZE)
        try:
            window = script.window(activate=False)

            names = subprocess.run(["xprop", "-id", window, "WM_NAME", "_NET_WM_NAME"], env=env,
                                   capture_output=True, text=True, check=True).stdout
            if names.count('"olvik-ui-script probe"') != 2:
                failures.append(f"xprop names the window otherwise: {names.strip()}")
            geometry = xdotool(env, "getwindowgeometry", window)
            size = re.search(r"Geometry: (\d+)x(\d+)", geometry)
            if not size or (int(size.group(1)), int(size.group(2))) != SIZE:
                failures.append(f"xdotool's geometry is not {SIZE[0]}x{SIZE[1]}: {geometry.strip()}")

            xdotool(env, "windowactivate", "--sync", window)
            field = script.step("dump name-field")
            x, y = centre(field)
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")
            xdotool(env, "type", "--delay", "30", "typed through X")
            typed = wait_for(lambda: script.step("dump name-field")["text"] == "typed through X")
            if not typed:
                failures.append(f"the line edit holds {script.step('dump name-field')['text']!r}")

            ok = script.step("dump ok-button")
            x, y = centre(ok)
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")
            clicked = wait_for(lambda: "clicked ok-button" in script.step("dump log"))
            if not clicked:
                failures.append(f"the click did not reach the button; log: {script.step('dump log')}")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-probe-failure.png")
            print(f"the screen: {os.path.abspath('x11-probe-failure.png')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
