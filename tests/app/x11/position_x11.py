#!/usr/bin/env python3
"""The Position section on a real X desktop (Xvfb with openbox, from session.py): xdotool opens the
position-mode popup of an in-flow flex child and picks "Absolute" with the keyboard, then types 200 and
Return in field-x. The child becomes absolute where it was laid out, then its border box stands 200 px
right of its parent's, in two undo steps.

position_x11.py PATH/TO/olvik-ui-script PATH/TO/fixture.html. Exits 0 when every check holds."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402
from ui_script import Script, centre, wait_for, xdotool  # noqa: E402

SCRIPT = sys.argv[1]
FIXTURE = sys.argv[2]
SIZE = (420, 1000)


def main():
    failures = []
    with Session() as session:
        env = session.env
        script = Script(env, SCRIPT, "inspector", SIZE, "--open", FIXTURE)
        try:
            window = script.window()
            script.step("select tail")
            before = script.step("dump undo")["depth"]
            was = script.step("dump boxes")["tail"]

            x, y = centre(script.step("dump position-mode"))
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")
            # The menu: "In flow", "Relative", "Absolute", "Fixed", "Sticky".
            wait_for(lambda: False, timeout=0.5)
            xdotool(env, "key", "Down", "Down", "Down", "Return")
            if not wait_for(lambda: "position: absolute" in script.step("dump styles")["tail"]):
                raise AssertionError(f"the child was not made absolute: {script.step('dump styles')['tail']}")
            now = script.step("dump boxes")["tail"]
            if any(abs(a - b) > 0.01 for a, b in zip(was, now)):
                failures.append(f"Absolute moved the child from {was} to {now}")

            x, y = centre(script.step("dump field-x"))
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")
            xdotool(env, "key", "ctrl+a")
            xdotool(env, "type", "200")
            xdotool(env, "key", "Return")
            board = script.step("dump boxes")["board"]
            if not wait_for(lambda: abs(script.step("dump boxes")["tail"][0] - board[0] - 200) <= 0.01):
                failures.append(f"X 200 did not move the child: {script.step('dump boxes')['tail']} in {board}")
            undo = script.step("dump undo")
            if undo["depth"] != before + 2:
                failures.append(f"expected two undo steps, got {undo['depth'] - before} ({undo})")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-position-failure.png")
            print(f"the screen: {os.path.abspath('x11-position-failure.png')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
