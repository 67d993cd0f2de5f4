#!/usr/bin/env python3
"""The Stroke and Export sections on a real X desktop (Xvfb with openbox, from session.py), through the
Design panel of the `inspector` target on xcb: xdotool opens add-stroke and picks Border with the keyboard,
then opens border-sides and picks Bottom. `dump styles` then shows the bottom width alone, in two undo
steps. Then copy-png: `xclip -selection clipboard -t image/png -o` gives a PNG twice the layer's size.

stroke_x11.py PATH/TO/olvik-ui-script PATH/TO/fixture.html. Exits 0 when every check holds."""
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402
from ui_script import Script, centre, wait_for, xdotool  # noqa: E402

SCRIPT = sys.argv[1]
FIXTURE = sys.argv[2]
SIZE = (300, 1000)


def style(script):
    return script.step("dump styles")["box"]


def clipboard_png(env):
    try:
        out = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"], env=env,
                             capture_output=True, timeout=5)
    except subprocess.TimeoutExpired:
        return None
    return out.stdout if out.returncode == 0 and out.stdout.startswith(b"\x89PNG\r\n\x1a\n") else None


def png_size(data):
    # The IHDR chunk follows the signature: length, "IHDR", width, height.
    return struct.unpack(">II", data[16:24])


def click(env, window, script, element):
    x, y = centre(script.step(f"dump {element}"))
    xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")


def main():
    failures = []
    with Session() as session:
        env = session.env
        script = Script(env, SCRIPT, "inspector", SIZE, "--open", FIXTURE)
        try:
            window = script.window()
            script.step("select box")
            before = script.step("dump undo")["depth"]

            click(env, window, script, "add-stroke")
            # The menu: "Border", "Outline".
            wait_for(lambda: False, timeout=0.5)
            xdotool(env, "key", "Down", "Return")
            # Four equal sides are dumped as the `border` shorthand.
            if not wait_for(lambda: "border: 1px solid #D4D4D8" in style(script)):
                raise AssertionError(f"no border was added: {style(script)}")

            click(env, window, script, "border-sides")
            # All sides, Top, Right, Bottom.
            wait_for(lambda: False, timeout=0.5)
            xdotool(env, "key", "Down", "Down", "Down", "Down", "Return")
            # Top, right, bottom, left, folded into `border-width`.
            if not wait_for(lambda: "border-width: 0px 0px 1px" in style(script)):
                failures.append(f"Bottom did not write the widths: {style(script)}")
            undo = script.step("dump undo")
            if undo["depth"] != before + 2:
                failures.append(f"expected two undo steps, got {undo['depth'] - before} ({undo})")

            box = script.step("dump boxes")["box"]
            click(env, window, script, "copy-png")
            data = wait_for(lambda: clipboard_png(env), timeout=10)
            if not data:
                failures.append("no PNG on the clipboard")
            else:
                size = png_size(data)
                if size != (round(box[2] * 2), round(box[3] * 2)):
                    failures.append(f"the copied PNG is {size[0]}x{size[1]}, not twice the layer's {box[2]}x{box[3]}")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-stroke-failure.png")
            print(f"the screen: {os.path.abspath('x11-stroke-failure.png')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
