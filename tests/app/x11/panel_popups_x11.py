#!/usr/bin/env python3
"""The Design panel's popups and scroll area to assistive technology on a real X desktop (a 1600x1000
Xvfb screen with openbox, from session.py), through AT-SPI alone (pyatspi, no pointer, no keys):

- with a box selected and the window moved low on the screen, the blend popup's Show Menu action opens
  its menu, named "Blend", which lies wholly on the screen (above its popup, where there is room);
- the menu's item "Multiply" pressed by its action writes mix-blend-mode: multiply in one undo step and
  closes the menu;
- the panel's scroll bar, "Scroll Design", set to its maximum by its value scrolls the body: the blend
  popup moves up by as much.

Run inside a private D-Bus session (dbus-run-session), which starts the accessibility bus on demand:
panel_popups_x11.py PATH/TO/olvik-ui-script PATH/TO/fixture.html. Exits 0 when every check holds."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402
from ui_script import Script, verdict, wait_for, xdotool  # noqa: E402

SCRIPT = sys.argv[1]
FIXTURE = sys.argv[2]
SCREEN = (1600, 1000)
SIZE = (300, 640)


def program():
    import pyatspi

    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and "olvik" in (app.name or ""):
            return app
    return None


def find(match):
    import pyatspi

    app = program()
    return pyatspi.findDescendant(app, lambda a: a is not None and match(a)) if app is not None else None


def showing(accessible):
    import pyatspi

    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def extents(accessible):
    import pyatspi

    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def act(accessible, *names):
    """Does the first of the accessible's actions whose name, without spaces and case, is one of `names`."""
    action = accessible.queryAction()
    wanted = {name.replace(" ", "").lower() for name in names}
    offered = [action.getName(i) for i in range(action.nActions)]
    for i, name in enumerate(offered):
        if name.replace(" ", "").lower() in wanted:
            action.doAction(i)
            return
    raise AssertionError(f"{accessible.name or accessible.description}: no action {names}, only {offered}")


def main():
    import pyatspi

    failures = []
    with Session(f"{SCREEN[0]}x{SCREEN[1]}") as session:
        env = dict(session.env)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        # The harness keeps the private session bus (where the accessibility bus is) only when told.
        env["OLVIK_KEYRING_SESSION"] = "1"
        script = Script(env, SCRIPT, "inspector", SIZE, "--open", FIXTURE)
        try:
            window = script.window(activate=False)
            script.step("select box")
            blend = wait_for(lambda: find(lambda a: a.description == "blend" and showing(a)), timeout=10)
            if blend is None:
                raise AssertionError("AT-SPI shows no blend popup")
            # Low on the screen: the popup's bottom 60 px above the screen's, moved by how far it is from there.
            def on_low(box):
                return SCREEN[1] - 120 < box[1] + box[3] <= SCREEN[1]
            for _ in range(4):
                box = extents(blend)
                if on_low(box):
                    break
                position = xdotool(env, "getwindowgeometry", window).split("Position:")[1].split()[0]
                window_x, window_y = (int(v) for v in position.split(","))
                xdotool(env, "windowmove", "--sync", window, str(window_x),
                        str(window_y + SCREEN[1] - 60 - (box[1] + box[3])))
                wait_for(lambda: extents(blend) != box, timeout=2)
            if not on_low(extents(blend)):
                raise AssertionError(f"the window did not move low enough: the popup at {extents(blend)}")
            popup_box = extents(blend)
            before = script.step("dump undo")["depth"]

            act(blend, "ShowMenu", "Press")
            menu = wait_for(lambda: find(lambda a: a.getRole() == pyatspi.ROLE_POPUP_MENU and a.name == "Blend"
                                         and showing(a)), timeout=5)
            if menu is None:
                raise AssertionError("the Show Menu action opened no menu named Blend")
            x, y, width, height = extents(menu)
            if os.environ.get("OLVIK_X11_DEBUG"):
                print("popup", popup_box, "menu", (x, y, width, height), file=sys.stderr)
            if x < 0 or y < 0 or x + width > SCREEN[0] or y + height > SCREEN[1] or width <= 0 or height <= 0:
                failures.append(f"the Blend menu at {(x, y, width, height)} runs off the {SCREEN} screen")
            if y + height > popup_box[1]:
                failures.append(f"the Blend menu at {(x, y, width, height)} is not above its popup {popup_box}")

            multiply = pyatspi.findDescendant(menu, lambda a: a is not None and a.name == "Multiply"
                                              and a.getRole() == pyatspi.ROLE_MENU_ITEM)
            if multiply is None:
                raise AssertionError("the Blend menu has no item Multiply")
            act(multiply, "Press")
            if not wait_for(lambda: "mix-blend-mode: multiply" in script.step("dump styles")["box"]):
                failures.append(f"Multiply was not written: {script.step('dump styles')['box']}")
            depth = script.step("dump undo")["depth"]
            if depth != before + 1:
                failures.append(f"expected one undo step, got {depth - before}")
            if not wait_for(lambda: find(lambda a: a.getRole() == pyatspi.ROLE_POPUP_MENU and showing(a)) is None):
                failures.append("the Blend menu stayed open after the press")

            bar = find(lambda a: a.getRole() == pyatspi.ROLE_SCROLL_BAR and a.name == "Scroll Design")
            if bar is None:
                raise AssertionError("AT-SPI shows no scroll bar named Scroll Design")
            value = bar.queryValue()
            if value.maximumValue <= 0:
                raise AssertionError(f"the panel does not scroll: its bar's maximum is {value.maximumValue}")
            was = extents(blend)
            value.currentValue = value.maximumValue
            moved = wait_for(lambda: (lambda box: box if box[1] != was[1] else None)(extents(blend)))
            if not moved:
                failures.append("setting the bar's value did not scroll the body")
            elif abs((was[1] - moved[1]) - value.maximumValue) > 1:
                failures.append(f"the body moved {was[1] - moved[1]} px for a bar maximum of {value.maximumValue}")
            if abs(value.currentValue - value.maximumValue) > 0.5:
                failures.append(f"the bar reads {value.currentValue}, not its maximum {value.maximumValue}")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-panel-popups-failure.png")
            print(f"the screen: {os.path.abspath('x11-panel-popups-failure.png')}")
    for failure in failures:
        print(failure)
    return verdict(failures, "the Blend menu lay on the screen; AT-SPI picked Multiply and scrolled the panel")


if __name__ == "__main__":
    sys.exit(main())
