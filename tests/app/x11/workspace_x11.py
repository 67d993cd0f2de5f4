#!/usr/bin/env python3
"""The workspace on a real X desktop (Xvfb with openbox, from session.py): xdotool's Ctrl+= zooms in and
the indicator reads 125 %, Ctrl+0 comes back to exactly 1, Ctrl+\\ hides both panels and shows them again,
the inspector's hide button hides it alone, and Add Artboard from the action vocabulary adds "Artboard 1".

workspace_x11.py PATH/TO/olvik-ui-script. Exits 0 when every check holds."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402
from ui_script import Script, centre, wait_for, xdotool  # noqa: E402

SCRIPT = sys.argv[1]
SIZE = (1280, 800)


def main():
    failures = []
    with Session() as session:
        env = session.env
        script = Script(env, SCRIPT, "workspace", SIZE)
        try:
            window = script.window()
            state = lambda: script.step("dump workspace")  # noqa: E731

            xdotool(env, "key", "--window", window, "ctrl+equal")
            zoomed = wait_for(lambda: state()["zoom_label"] == "125%" and state())
            if not zoomed or zoomed["zoom"] != 1.25:
                failures.append(f"Ctrl+= did not zoom to 125 %: {state()}")
            xdotool(env, "key", "--window", window, "ctrl+0")
            if not wait_for(lambda: state()["zoom"] == 1.0):
                failures.append(f"Ctrl+0 did not come back to 1: {state()}")

            xdotool(env, "key", "--window", window, "ctrl+backslash")
            if not wait_for(lambda: not state()["show_layers"] and not state()["show_inspector"]):
                failures.append(f"Ctrl+\\ did not hide both panels: {state()}")
            xdotool(env, "key", "--window", window, "ctrl+backslash")
            if not wait_for(lambda: state()["show_layers"] and state()["show_inspector"]):
                failures.append(f"Ctrl+\\ did not bring both back: {state()}")

            x, y = centre(script.step("dump hide-inspector"))
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")
            if not wait_for(lambda: state()["show_layers"] and not state()["show_inspector"]):
                failures.append(f"the hide button did not hide the inspector alone: {state()}")

            script.step("action AddArtboard")
            if state()["roots"] != ["Artboard 1"] or state()["selected"] != 1:
                failures.append(f"Add Artboard: {state()}")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-workspace-failure.png")
            print(f"the screen: {os.path.abspath('x11-workspace-failure.png')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
