#!/usr/bin/env python3
"""The Text section on a real X desktop (Xvfb with openbox, from session.py): xdotool types "DejaVu Sans M"
into the font family select, takes the one family the list keeps with Down and Return, then clicks
Italic (text-style-0). The text's style gains both, in two undo steps.

text_x11.py PATH/TO/olvik-ui-script PATH/TO/text.html. Exits 0 when every check holds."""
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
        script = Script(env, SCRIPT, "inspector", SIZE, "--open", FIXTURE, "--fonts")
        try:
            window = script.window()
            script.step("select plain")
            before = script.step("dump undo")["depth"]

            x, y = centre(script.step("dump font-family-input"))
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")
            xdotool(env, "key", "--clearmodifiers", "ctrl+a")
            xdotool(env, "type", "--delay", "30", "DejaVu Sans M")
            if not wait_for(lambda: script.step("dump font-family-list").get("visible")):
                failures.append("the family list did not open while typing")
            xdotool(env, "key", "Down")
            xdotool(env, "key", "Return")
            if not wait_for(lambda: "DejaVu Sans Mono" in script.step("dump styles")["plain"]):
                failures.append(f"the family was not written: {script.step('dump styles')['plain']}")

            x, y = centre(script.step("dump text-style-0"))
            xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")
            if not wait_for(lambda: "font-style: italic" in script.step("dump styles")["plain"]):
                failures.append(f"Italic was not written: {script.step('dump styles')['plain']}")
            styles = script.step("dump styles")["plain"]
            if "DejaVu Sans Mono" not in styles:
                failures.append(f"the family is gone: {styles}")
            undo = script.step("dump undo")
            if undo["depth"] != before + 2:
                failures.append(f"expected two undo steps, got {undo['depth'] - before} ({undo})")
            print(f"plain: {styles}; undo steps: {undo['depth'] - before}")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-text-failure.png")
            print(f"the screen: {os.path.abspath('x11-text-failure.png')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
