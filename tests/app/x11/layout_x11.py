#!/usr/bin/env python3
"""The Layout section on a real X desktop (Xvfb with openbox, from session.py): xdotool clicks Fill on
the width of a flex child (sizing-w-2), then the top-left alignment cell (align-0-0) of its parent. The
child's style gains the flex growth, the parent's both alignments, in two undo steps.

layout_x11.py PATH/TO/olvik-ui-script PATH/TO/fixture.html. Exits 0 when every check holds."""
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
            before = script.step("dump undo")["depth"]

            script.step("select hug")
            x, y = centre(script.step("dump sizing-w-2"))
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")
            if not wait_for(lambda: "flex-grow: 1" in script.step("dump styles")["hug"]
                            or "flex: 1 1 0px" in script.step("dump styles")["hug"]):
                failures.append(f"Fill did not make the child grow: {script.step('dump styles')['hug']}")

            script.step("select board")
            x, y = centre(script.step("dump align-0-0"))
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")
            if not wait_for(lambda: "justify-content: flex-start" in script.step("dump styles")["board"]):
                failures.append(f"the cell did not align the row: {script.step('dump styles')['board']}")
            styles = script.step("dump styles")
            if "align-items: flex-start" not in styles["board"]:
                failures.append(f"the row lost its align-items: {styles['board']}")
            undo = script.step("dump undo")
            if undo["depth"] != before + 2:
                failures.append(f"expected two undo steps, got {undo['depth'] - before} ({undo})")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-layout-failure.png")
            print(f"the screen: {os.path.abspath('x11-layout-failure.png')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
