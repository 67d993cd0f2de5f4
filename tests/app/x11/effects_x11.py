#!/usr/bin/env python3
"""The Effects section on a real X desktop (Xvfb with openbox, from session.py), through the Design panel of
the `inspector` target on xcb: xdotool opens add-effect and picks "Drop shadow" with the keyboard, clicks
effect-input-0-1 (the shadow's y), types 8 and presses Return. The box's shadow then reads y 8, in two undo
steps: the shadow, the value.

effects_x11.py PATH/TO/olvik-ui-script PATH/TO/fixture.html. Exits 0 when every check holds."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402
from ui_script import Script, centre, wait_for, xdotool  # noqa: E402

SCRIPT = sys.argv[1]
FIXTURE = sys.argv[2]
SIZE = (300, 1000)


def shadow(script):
    text = script.step("dump styles")["box"]
    start = text.find("box-shadow:")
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

            # The section is near the panel's end: the wheel brings it into the window, as a person would.
            def reachable():
                x, y = centre(script.step("dump add-effect"))
                return (x, y) if 0 < y < SIZE[1] - 40 else None
            for _ in range(20):
                if reachable():
                    break
                xdotool(env, "mousemove", "--window", window, str(SIZE[0] // 2), str(SIZE[1] // 2), "click", "5")
                wait_for(lambda: False, timeout=0.1)
            place = reachable()
            if not place:
                raise AssertionError(f"add-effect never came into the window: {script.step('dump add-effect')}")
            xdotool(env, "mousemove", "--window", window, str(place[0]), str(place[1]), "click", "1")
            # The menu's first entry is "Drop shadow".
            wait_for(lambda: False, timeout=0.5)
            xdotool(env, "key", "Down", "Return")
            if not wait_for(lambda: "0px 4px 12px" in shadow(script)):
                raise AssertionError(f"no drop shadow was added: {shadow(script)}")

            x, y = centre(script.step("dump effect-input-0-1"))
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")
            xdotool(env, "key", "ctrl+a")
            xdotool(env, "type", "8")
            xdotool(env, "key", "Return")
            if not wait_for(lambda: "0px 8px 12px rgba(0, 0, 0, 0.12)" in shadow(script)):
                failures.append(f"typing 8 did not move the shadow: {shadow(script)}")
            undo = script.step("dump undo")
            if undo["depth"] != before + 2:
                failures.append(f"expected two undo steps, got {undo['depth'] - before} ({undo})")
            focus = script.step("dump focus")
            if focus and focus.get("id") == "effect-input-0-1":
                failures.append("Return left the keyboard focus in the input")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-effects-failure.png")
            print(f"the screen: {os.path.abspath('x11-effects-failure.png')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
