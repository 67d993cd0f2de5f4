#!/usr/bin/env python3
"""The UI snapshot on a real X desktop (Xvfb with openbox, from session.py), with QT_QPA_PLATFORM=xcb: the
picture is made with status 0 and is the window's (Pillow reads 1280 x 800 RGBA, the workspace's panels in
it, a right-click's menu whole inside it), while a picture of the whole screen (`import -window root`) taken
before the run, while its window (and menu) stand at (-20000, -20000) and after it is the same: the window
opens out of every screen and nothing of it shows.

ui_snapshot_x11.py PATH/TO/olvik DESIGN. Exits 0 when every check holds."""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from PIL import Image, ImageChops  # noqa: E402
from session import Session  # noqa: E402

OLVIK, DESIGN = sys.argv[1], sys.argv[2]


def screen(session, path):
    if not session.shot(path):
        raise AssertionError("import -window root failed")
    with Image.open(path) as picture:
        return picture.convert("RGB")


def wait_for_places(env, places, limit=10.0):
    """Whether top-level windows stand at each of `places` (absolute "+X+Y" as xwininfo writes them)
    within the limit."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        tree = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True).stdout
        if all(f"  {place}" in tree for place in places):
            return True
        time.sleep(0.02)
    return False


def main():
    failures = []
    with Session() as session, tempfile.TemporaryDirectory() as tmp:
        env = dict(session.env, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=os.path.join(tmp, "config"),
                   XDG_DATA_HOME=os.path.join(tmp, "data"), XDG_CACHE_HOME=os.path.join(tmp, "cache"),
                   XDG_STATE_HOME=os.path.join(tmp, "state"),
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(tmp, "no-session-bus"))
        for (name, options) in [("plain", []), ("dialog", ["--tab", "theme", "--select", "n3", "--welcome", "key"]),
                                ("menu", ["--select", "n9", "--right-click", "400,300"])]:
            out = os.path.join(tmp, name + ".png")
            before = screen(session, os.path.join(tmp, name + "-before.png"))
            run = subprocess.Popen([OLVIK, "--ui-snapshot", DESIGN, out, *options], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            # While the run waits: once its window stands at (-20000, -20000) (and, for the right-click,
            # its menu placed as on a screen the window fills: at the click's x; 628 px tall, it fits
            # neither below nor above the click at y 300 of 800, so it stands at the window's top).
            places = ["+-20000+-20000"] + (["+-19600+-20000"] if name == "menu" else [])
            if not wait_for_places(env, places):
                failures.append(f"{name}: no window of the run at {places}")
            during = screen(session, os.path.join(tmp, name + "-during.png"))
            try:
                said, told = run.communicate(timeout=60)
            except subprocess.TimeoutExpired:
                run.kill()
                failures.append(f"{name}: still running after 60 s")
                continue
            after = screen(session, os.path.join(tmp, name + "-after.png"))
            if run.returncode != 0 or told != "":
                failures.append(f"{name}: status {run.returncode}, said {told!r}")
            for (when, picture) in [("during", during), ("after", after)]:
                box = ImageChops.difference(before, picture).getbbox()
                if box is not None:
                    failures.append(f"{name}: the screen {when} the run differs from before it in {box}")
            if not os.path.exists(out):
                failures.append(f"{name}: no picture written")
                continue
            with Image.open(out) as picture:
                if (picture.format, picture.mode, picture.size) != ("PNG", "RGBA", (1280, 800)):
                    failures.append(f"{name}: {picture.format} {picture.mode} {picture.size}")
                # The window, not the screen: the inspector's panel lies opaque at its right.
                elif picture.getpixel((1200, 400))[3] != 255:
                    failures.append(f"{name}: the inspector's place is not opaque: {picture.getpixel((1200, 400))}")
                # The menu opens at the click, in the picture, not on the screen: its white under the point.
                elif name == "menu" and picture.getpixel((420, 315))[:3] != (255, 255, 255):
                    failures.append(f"{name}: no menu at the click: {picture.getpixel((420, 315))}")
    for failure in failures:
        print("FAIL:", failure)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
