#!/usr/bin/env python3
"""The Fill section on a real X desktop (Xvfb with openbox, from session.py), through the Design panel of
the `inspector` target on xcb: xdotool opens add-fill and picks "Linear gradient" with the keyboard, clicks
fill-angle-0, types 45 and presses Return, then drags across the first stop's colour square. The box's
gradient then reads 45deg with a new first colour, in three undo steps: the layer, the angle, the drag.

fills_x11.py PATH/TO/olvik-ui-script PATH/TO/fixture.html. Exits 0 when every check holds."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402
from ui_script import Script, centre, wait_for, xdotool  # noqa: E402

SCRIPT = sys.argv[1]
FIXTURE = sys.argv[2]
SIZE = (300, 900)


def gradient(script):
    text = script.step("dump styles")["box"]
    start = text.find("background-image:")
    return text[start:].split(";")[0] if start >= 0 else ""


def main():
    failures = []
    with Session() as session:
        env = session.env
        script = Script(env, SCRIPT, "inspector", SIZE, "--open", FIXTURE)
        try:
            window = script.window()
            script.step("select box")
            before = script.step("dump undo")["depth"]

            x, y = centre(script.step("dump add-fill"))
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")
            # The menu: "Solid color", a separator, "Linear gradient".
            wait_for(lambda: False, timeout=0.5)
            xdotool(env, "key", "Down", "Down", "Return")
            if not wait_for(lambda: "linear-gradient(#000000 0%" in gradient(script)):
                raise AssertionError(f"no linear gradient was added: {gradient(script)}")

            x, y = centre(script.step("dump fill-angle-0"))
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")
            xdotool(env, "key", "ctrl+a")
            xdotool(env, "type", "45")
            xdotool(env, "key", "Return")
            if not wait_for(lambda: "linear-gradient(45deg" in gradient(script)):
                failures.append(f"typing 45 did not turn the gradient: {gradient(script)}")

            x, y = centre(script.step("dump fill-color-0-0"))
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")
            def opened():
                try:
                    return script.step("dump color-picker-popup").get("visible")
                except AssertionError:
                    return False
            if not wait_for(opened, timeout=3):
                raise AssertionError("the stop's picker did not open")
            # The popup is a window of its own: the square's place in it, on the screen.
            px, py, _, _ = script.step("dump color-picker-popup")["geometry"]
            qx, qy, width, height = script.step("dump color-square")["geometry"]
            sx, sy = px + qx, py + qy
            xdotool(env, "mousemove", str(sx + 4), str(sy + height // 2), "mousedown", "1")
            for step in range(1, 11):
                xdotool(env, "mousemove", str(sx + 4 + step * (width - 8) // 10), str(sy + height // 2 - step * 2))
            xdotool(env, "mouseup", "1")
            xdotool(env, "key", "Escape")
            if not wait_for(lambda: "#000000 0%" not in gradient(script)):
                failures.append(f"the drag did not change the first stop: {gradient(script)}")
            if "45deg" not in gradient(script):
                failures.append(f"the angle did not survive the drag: {gradient(script)}")
            undo = script.step("dump undo")
            if undo["depth"] != before + 3:
                failures.append(f"expected three undo steps, got {undo['depth'] - before} ({undo})")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-fills-failure.png")
            print(f"the screen: {os.path.abspath('x11-fills-failure.png')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
