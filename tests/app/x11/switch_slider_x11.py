#!/usr/bin/env python3
"""The gallery's sliders and switches on a real X desktop (Xvfb with openbox, from session.py): xdotool
presses slider A, drags across slider B and out of the window and releases there: A logs its moves and
one commit, B nothing. Then Tab from the line edit reaches the first switch and space toggles it.

switch_slider_x11.py PATH/TO/olvik-ui-script. Exits 0 when every check holds."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402
from ui_script import Script, centre, wait_for, xdotool  # noqa: E402

SCRIPT = sys.argv[1]
SIZE = (1100, 900)


def main():
    failures = []
    with Session() as session:
        env = session.env
        script = Script(env, SCRIPT, "gallery", SIZE)
        try:
            window = script.window()

            a = script.step("dump slider-a")["geometry"]
            b = script.step("dump slider-b")["geometry"]
            ax, ay = a[0] + 11 + int(0.3 * (a[2] - 22)), a[1] + a[3] // 2
            bx, by = centre({"geometry": b})
            xdotool(env, "mousemove", "--window", window, str(ax), str(ay), "mousedown", "1")
            for step in range(1, 6):
                xdotool(env, "mousemove", "--window", window, str(ax + step * 20), str(ay + (by - ay) * step // 5))
            xdotool(env, "mousemove", "--window", window, str(SIZE[0] + 60), str(SIZE[1] + 60))
            xdotool(env, "mouseup", "1")
            log = wait_for(lambda: [line for line in script.step("dump log") if line.endswith("commit")] and
                           script.step("dump log"))
            slider_lines = [line for line in (log or []) if line.startswith("slider-")]
            if not slider_lines or not slider_lines[0].startswith("slider-a ") or not slider_lines[0].endswith("move"):
                failures.append(f"the press did not report on A: {log}")
            if any(line.startswith("slider-b") for line in slider_lines):
                failures.append(f"B was called: {log}")
            commits = [line for line in slider_lines if line.endswith("commit")]
            if commits != ["slider-a 1 commit"]:
                failures.append(f"one commit at the right end, released outside the window: {commits}")
            if len([line for line in slider_lines if line.endswith("move")]) < 3:
                failures.append(f"the moves were not reported: {log}")

            edit = script.step("dump stock-edit")
            x, y = centre(edit)
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")
            xdotool(env, "key", "Tab", "space")
            toggled = wait_for(lambda: "switch-on off" in script.step("dump log"))
            if not toggled:
                failures.append(f"Tab then space did not toggle the switch: {script.step('dump log')}")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-switch-slider-failure.png")
            print(f"the screen: {os.path.abspath('x11-switch-slider-failure.png')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
