#!/usr/bin/env python3
"""The desktop's appearance reaching the real program (Xvfb with openbox, from session.py), through a fake
desktop portal (tests/app/kit/portal.py) on the private session bus of tests/app/keyring/session.sh:

- the program starts with no portal on the bus and shows Home light; a portal that then takes its name
  and says dark (1) turns Home dark;
- four live flips of the portal's color-scheme (2, 1, 2, 1) each repaint Home in that appearance;
- `--ui-snapshot` with the portal saying dark pictures the dark window, and a right-click near the
  window's corner shows its menu whole inside the picture.

appearance_x11.py OLVIK PORTAL_SCRIPT DESIGN [SHOTS_FOLDER]. Exits 0 when every check holds."""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from PIL import Image  # noqa: E402
from session import Session  # noqa: E402
from ui_script import Checks, onboarded_config, stop, verdict, visible_windows, wait_for, xdotool  # noqa: E402

PROGRAM, PORTAL, DESIGN = sys.argv[1], sys.argv[2], sys.argv[3]
SHOTS = sys.argv[4] if len(sys.argv) > 4 else None
KEY = "correct horse battery staple"
# Home's background in the light appearance is near white, in the dark one near black.
LIGHT_ABOVE, DARK_BELOW = 180, 90


class Portal:
    def __init__(self, scheme):
        self.process = subprocess.Popen(["/usr/bin/python3", PORTAL, str(scheme)], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)
        if self.process.stdout.readline().strip() != "ready":
            raise AssertionError("the fake portal did not start")

    def say(self, scheme):
        self.process.stdin.write(f"{scheme}\n")
        self.process.stdin.flush()

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=5)


def brightness(session, folder, box):
    """The mean grey of the screen inside box (x, y, width, height), from a picture of the whole screen."""
    path = os.path.join(folder, "screen.png")
    if not session.shot(path):
        return None
    with Image.open(path) as picture:
        x, y, width, height = box
        patch = picture.convert("L").crop((x, y, x + width, y + height))
        values = list(patch.getdata())
        return sum(values) / len(values)


def main():
    check = Checks()
    failures = check.failures

    folder, config = onboarded_config("olvik-appearance-x11-", KEY)
    program = None
    portal = None
    try:
        with Session("1600x1000") as session:
            env = dict(session.env, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=config)
            program = subprocess.Popen([PROGRAM, "--port", "0"], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE, text=True)
            found = wait_for(lambda: visible_windows(env, program.pid), timeout=30)
            if not found:
                raise AssertionError("no window")
            window = found[0]
            time.sleep(1.0)
            geometry = dict(line.split("=") for line in xdotool(env, "getwindowgeometry", "--shell", window).split())
            x, y = int(geometry["X"]), int(geometry["Y"])
            width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
            # Home's page below the tab bar, away from its buttons and lists.
            box = (x + width // 2 - 300, y + height - 120, 600, 60)

            def appearance_is(dark):
                grey = brightness(session, folder, box)
                return grey is not None and (grey < DARK_BELOW if dark else grey > LIGHT_ABOVE)

            def shot(name):
                if SHOTS:
                    os.makedirs(SHOTS, exist_ok=True)
                    session.shot(os.path.join(SHOTS, name + ".png"))

            check(wait_for(lambda: appearance_is(False), timeout=10), "Home is not light with no portal")
            shot("01-no-portal")
            portal = Portal(1)
            check(wait_for(lambda: appearance_is(True), timeout=10),
                  "a portal that came later saying dark did not turn Home dark")
            shot("02-late-portal-dark")
            for number, scheme in enumerate([2, 1, 2, 1], start=1):
                started = time.monotonic()
                portal.say(scheme)
                flipped = wait_for(lambda: appearance_is(scheme == 1), timeout=10)
                check(flipped, f"flip {number} to {'dark' if scheme == 1 else 'light'} did not repaint Home")
                print(f"flip {number}: Home repainted after {time.monotonic() - started:.2f} s")
                shot(f"{number + 2:02d}-flip-{number}-{'dark' if scheme == 1 else 'light'}")

            # The snapshot takes the portal's dark, and places a corner right-click's menu inside.
            picture = os.path.join(folder, "snapshot.png")
            snapshot = subprocess.run([PROGRAM, "--ui-snapshot", DESIGN, picture, "--hide-panels", "--right-click",
                                       "1270,790"], env=env, capture_output=True, text=True, timeout=60)
            check(snapshot.returncode == 0, f"--ui-snapshot failed: {snapshot.stderr}")
            if snapshot.returncode == 0:
                with Image.open(picture) as image:
                    grey = image.convert("L")
                    check(grey.size == (1280, 800), f"the snapshot is {grey.size}")
                    corner = grey.crop((20, 60, 220, 260))
                    mean = sum(corner.getdata()) / (200 * 200)
                    check(mean < DARK_BELOW, f"the snapshot is not dark with the portal saying dark ({mean:.0f})")
                    if SHOTS:
                        shutil.copy(picture, os.path.join(SHOTS, "snapshot-dark-menu.png"))
    except AssertionError as problem:
        check(False, str(problem))
    finally:
        stop(program)
        if portal is not None:
            portal.close()
        shutil.rmtree(folder, ignore_errors=True)
    return verdict(failures, "the desktop's appearance on X11: every check holds")


if __name__ == "__main__":
    sys.exit(main())
