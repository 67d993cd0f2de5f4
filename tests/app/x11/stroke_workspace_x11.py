#!/usr/bin/env python3
"""The Stroke and Export sections in the workspace of a new design on a real X desktop (Xvfb with openbox,
from session.py), the `workspace` target on xcb: a new artboard is added, then xdotool opens add-stroke and
picks Border with the keyboard and opens border-sides and picks Bottom. The Design panel's border width reads
1, then "Mixed" (the sides differ). Then copy-png: the window shows
"Copied as PNG" and `xclip -selection clipboard -t image/png -o` gives a PNG twice the artboard's size.

stroke_workspace_x11.py PATH/TO/olvik-ui-script. Exits 0 when every check holds."""
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402
from ui_script import Script, centre, wait_for, xdotool  # noqa: E402

SCRIPT = sys.argv[1]
SIZE = (1440, 860)


def clipboard_png(env):
    try:
        out = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"], env=env,
                             capture_output=True, timeout=10)
    except subprocess.TimeoutExpired:
        return None
    return out.stdout if out.returncode == 0 and out.stdout.startswith(b"\x89PNG\r\n\x1a\n") else None


def main():
    failures = []
    with Session() as session:
        env = session.env
        script = Script(env, SCRIPT, "workspace", SIZE)

        def click(element):
            x, y = centre(script.step(f"dump {element}"))
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")

        # A dump of an element that is not shown ends the script, so the section's height is watched first.
        def section_height():
            return script.step("dump section-stroke")["geometry"][3]

        def width_field():
            return script.step("dump field-border-width")["text"]

        try:
            window = script.window()
            script.step("action AddArtboard")
            if script.step("dump workspace")["selected"] != 1:
                raise AssertionError("the new artboard is not selected")
            size = (int(script.step("dump field-w")["text"]), int(script.step("dump field-h")["text"]))

            bare = section_height()
            click("add-stroke")
            # The menu: "Border", "Outline".
            wait_for(lambda: False, timeout=0.5)
            xdotool(env, "key", "Down", "Return")
            if not wait_for(lambda: section_height() > bare):
                raise AssertionError("Border added no rows")
            if width_field() != "1":
                raise AssertionError(f"Border did not add a 1 px border: {width_field()}")
            click("border-sides")
            # All sides, Top, Right, Bottom.
            wait_for(lambda: False, timeout=0.5)
            xdotool(env, "key", "Down", "Down", "Down", "Down", "Return")
            if wait_for(lambda: width_field() == "Mixed") != True:
                failures.append(f"Bottom did not make the sides differ: {width_field()}")

            # The Export section is the panel's last: the wheel over the panel brings it into view.
            x, y = centre(script.step("dump inspector-scroll"))
            for _ in range(30):
                if script.step("dump copy-png")["geometry"][1] + 24 < SIZE[1] - 8:
                    break
                xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "5")
            click("copy-png")
            if not wait_for(lambda: "Copied as PNG" in script.step("dump workspace")["notices"], timeout=10):
                failures.append(f"no \"Copied as PNG\": {script.step('dump workspace')['notices']}")
            data = wait_for(lambda: clipboard_png(env), timeout=10)
            if not data:
                failures.append("no PNG on the clipboard")
            else:
                got = struct.unpack(">II", data[16:24])
                if got != (size[0] * 2, size[1] * 2):
                    failures.append(f"the copied PNG is {got[0]}x{got[1]}, not twice the artboard's {size[0]}x{size[1]}")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-stroke-workspace-failure.png")
            print(f"the screen: {os.path.abspath('x11-stroke-workspace-failure.png')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
