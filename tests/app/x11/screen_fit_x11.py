#!/usr/bin/env python3
"""New windows of the real program fit the screen they open on (Xvfb with openbox, from session.py), inside
a fresh desktop keyring holding the document key (run it through tests/app/keyring/session.sh). On a
1366x768 and a 1600x1000 screen, and on the 1600x1000 one with QT_SCALE_FACTOR=2:

- the first window's frame (the client area as xwininfo reads it, grown by openbox's _NET_FRAME_EXTENTS)
  lies wholly on the screen, centred within 1 px;
- the windows Ctrl+Shift+N opens lie wholly on the screen too.

screen_fit_x11.py OLVIK [SHOTS_FOLDER]. Exits 0 when every check holds."""
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402
from ui_script import Checks, onboarded_config, stop, verdict, visible_windows, wait_for, xdotool  # noqa: E402

PROGRAM = sys.argv[1]
SHOTS = sys.argv[2] if len(sys.argv) > 2 else None
KEY = "correct horse battery staple"
SCREENS = [((1366, 768), None), ((1600, 1000), None), ((1600, 1000), "2")]


def frame_of(env, window):
    """The window's frame on the screen, [x, y, width, height] in device pixels, or None before openbox
    has framed it."""
    info = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True).stdout
    values = {}
    for name, key in (("Absolute upper-left X", "x"), ("Absolute upper-left Y", "y"), ("Width", "w"),
                      ("Height", "h")):
        found = re.search(rf"{name}:\s+(-?\d+)", info)
        if not found:
            return None
        values[key] = int(found.group(1))
    extents = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=env, capture_output=True,
                             text=True).stdout
    found = re.search(r"= (\d+), (\d+), (\d+), (\d+)", extents)
    if not found:
        return None
    left, right, top, bottom = (int(value) for value in found.groups())
    return [values["x"] - left, values["y"] - top, values["w"] + left + right, values["h"] + top + bottom]


def settled_frame(env, window):
    """The frame once it stays the same for half a second (the program places a first window again once
    it knows its frame)."""
    last, since = None, time.monotonic()
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        frame = frame_of(env, window)
        if frame != last:
            last, since = frame, time.monotonic()
        elif frame is not None and time.monotonic() - since >= 0.5:
            return frame
        time.sleep(0.05)
    return last


def main():
    check = Checks()
    failures = check.failures

    folder, config = onboarded_config("olvik-screen-fit-x11-", KEY)
    try:
        for (width, height), scale in SCREENS:
            name = f"{width}x{height}" + (f" at scale {scale}" if scale else "")
            with Session(f"{width}x{height}") as session:
                env = dict(session.env, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=config)
                env.pop("QT_SCALE_FACTOR", None)
                if scale:
                    env["QT_SCALE_FACTOR"] = scale
                program = subprocess.Popen([PROGRAM, "--port", "0"], env=env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.PIPE, text=True)
                try:
                    found = wait_for(lambda: visible_windows(env, program.pid), timeout=30)
                    if not found:
                        raise AssertionError(f"{name}: no window: {program.stderr.read() if program.poll() is not None else ''}")
                    first = found[0]
                    frame = settled_frame(env, first)
                    check(frame is not None, f"{name}: no frame extents on the first window")
                    if frame is None:
                        continue
                    x, y, w, h = frame
                    check(x >= 0 and y >= 0 and x + w <= width and y + h <= height,
                          f"{name}: the first window's frame {frame} leaves the screen")
                    check(abs(2 * x + w - width) <= 2 and abs(2 * y + h - height) <= 2,
                          f"{name}: the first window's frame {frame} is not centred")
                    previous = first
                    for step in range(2):
                        before = set(visible_windows(env, program.pid))
                        xdotool(env, "windowactivate", "--sync", previous)
                        xdotool(env, "key", "--clearmodifiers", "ctrl+shift+n")
                        opened = wait_for(lambda: [w for w in visible_windows(env, program.pid) if w not in before],
                                          timeout=10)
                        check(bool(opened), f"{name}: Ctrl+Shift+N opened no window")
                        if not opened:
                            break
                        frame = settled_frame(env, opened[0])
                        check(frame is not None and frame[0] >= 0 and frame[1] >= 0 and frame[0] + frame[2] <= width
                              and frame[1] + frame[3] <= height,
                              f"{name}: new window {step + 1}'s frame {frame} leaves the screen")
                        previous = opened[0]
                    if SHOTS:
                        os.makedirs(SHOTS, exist_ok=True)
                        session.shot(os.path.join(SHOTS, f"{width}x{height}-scale-{scale or 1}.png"))
                except AssertionError as problem:
                    check(False, str(problem))
                finally:
                    stop(program)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return verdict(failures, "new windows fit every screen: every check holds")


if __name__ == "__main__":
    sys.exit(main())
