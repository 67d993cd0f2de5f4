#!/usr/bin/env python3
"""The inspector's Fields on a real X desktop (Xvfb with openbox, from session.py): xdotool drags W's
caption 40 px to the right, then clicks the H Field, types 64 and presses Return. The box is 40 px
wider and 64 px high, in two undo steps: the drag one, the typed value the other.

inspector_x11.py PATH/TO/olvik-ui-script PATH/TO/fixture.html. Exits 0 when every check holds."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402
from ui_script import Script, centre, wait_for, xdotool  # noqa: E402

SCRIPT = sys.argv[1]
FIXTURE = sys.argv[2]
SIZE = (420, 900)


def main():
    failures = []
    with Session() as session:
        env = session.env
        script = Script(env, SCRIPT, "inspector", SIZE, "--core", "--open", FIXTURE)
        try:
            window = script.window()
            script.step("select box")
            before = script.step("dump undo")["depth"]

            x, y = centre(script.step("dump field-w-caption"))
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "mousedown", "1")
            for step in range(1, 9):
                xdotool(env, "mousemove", "--window", window, str(x + step * 5), str(y))
            xdotool(env, "mouseup", "1")
            wide = wait_for(lambda: "width: 100px" in script.step("dump styles")["box"])
            if not wide:
                failures.append(f"the drag did not make the box 100 px wide: {script.step('dump styles')['box']}")

            x, y = centre(script.step("dump field-h"))
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")
            xdotool(env, "key", "ctrl+a")
            xdotool(env, "type", "64")
            xdotool(env, "key", "Return")
            high = wait_for(lambda: "height: 64px" in script.step("dump styles")["box"])
            if not high:
                failures.append(f"typing 64 did not make the box 64 px high: {script.step('dump styles')['box']}")
            undo = script.step("dump undo")
            if undo["depth"] != before + 2:
                failures.append(f"expected two undo steps, got {undo['depth'] - before} ({undo})")
            focused = script.step("dump field-h")
            if focused.get("focused"):
                failures.append("Return left the keyboard focus in the H Field")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-inspector-failure.png")
            print(f"the screen: {os.path.abspath('x11-inspector-failure.png')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
