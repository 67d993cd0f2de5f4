#!/usr/bin/env python3
"""The Design panel on a real X desktop (Xvfb with openbox, from session.py), found the way assistive
technology finds it: each control by its AT-SPI description (its element id), read with pyatspi, and
clicked where AT-SPI says it is with xdotool. With nothing selected, preset-Desktop is clicked; the new
artboard's name in the header is double-clicked, "Hero" typed and Return pressed. The document then
holds one artboard named Hero, 1440 by 1024, made and renamed in two undo steps.

Run inside a private D-Bus session (dbus-run-session), which starts the accessibility bus on demand:
design_panel_x11.py PATH/TO/olvik-ui-script PATH/TO/fixture.html. Exits 0 when every check holds."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402
from atspi import extents  # noqa: E402
from ui_script import Script, wait_for, xdotool  # noqa: E402

SCRIPT = sys.argv[1]
FIXTURE = sys.argv[2]
SIZE = (300, 900)


def click(env, description, count=1):
    box = wait_for(lambda: extents(description), timeout=10)
    if box is None:
        raise AssertionError(f"AT-SPI shows nothing described as {description}")
    x, y, width, height = box
    if os.environ.get("OLVIK_X11_DEBUG"):
        print(description, box, file=sys.stderr)
    xdotool(env, "mousemove", str(x + width // 2), str(y + height // 2))
    xdotool(env, "click", "--repeat", str(count), "--delay", "60", "1")


def main():
    failures = []
    with Session() as session:
        env = dict(session.env)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        # The harness keeps the private session bus (where the accessibility bus is) only when told.
        env["OLVIK_KEYRING_SESSION"] = "1"
        script = Script(env, SCRIPT, "inspector", SIZE, "--open", FIXTURE)
        try:
            window = script.window()
            before = script.step("dump undo")["depth"]

            click(env, "preset-Desktop")
            made = wait_for(lambda: 'data-name="Desktop"' in script.step("dump doc"))
            if not made:
                raise AssertionError("clicking preset-Desktop made no artboard named Desktop")
            click(env, "inspector-name", count=2)
            def name_field():
                return next((f for f in script.step("dump ui")["fields"] if f["id"] == "field-name"), {})
            if not wait_for(lambda: name_field().get("focused")):
                raise AssertionError(f"the double click did not focus the name Field: {name_field()}")
            xdotool(env, "key", "ctrl+a")
            xdotool(env, "type", "Hero")
            xdotool(env, "key", "Return")
            doc = wait_for(lambda: (lambda d: d if 'data-name="Hero"' in d else None)(script.step("dump doc")))
            if not doc:
                failures.append("the artboard was not renamed Hero")
            else:
                heroes = re.findall(r'<div[^>]*data-name="Hero"[^>]*>', doc)
                if len(heroes) != 1 or "width: 1440px" not in heroes[0] or "height: 1024px" not in heroes[0]:
                    failures.append(f"expected one Hero of 1440 by 1024: {heroes}")
            undo = script.step("dump undo")
            if undo["depth"] != before + 2:
                failures.append(f"expected two undo steps, got {undo['depth'] - before} ({undo})")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-design-panel-failure.png")
            print(f"the screen: {os.path.abspath('x11-design-panel-failure.png')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
