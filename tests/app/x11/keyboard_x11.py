#!/usr/bin/env python3
"""The real program driven by the keyboard alone (Xvfb with openbox, from session.py), inside a fresh
desktop keyring (run it through tests/app/keyring/session.sh). Which control has the focus is read over
AT-SPI (pyatspi, the program started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1): the focused accessible's
description is its element id.

- On Home, xdotool's Tab walks the menu button, Home, New Design, Settings, then Home's New Design,
  Open... and Settings, each once, and comes back round; Shift+Tab walks the same way back.
- F10 opens the window's menu (a popup window of the program shows) and Escape closes it.
- Return on Home's focused New Design opens a design tab; in the workspace Tab walks the bar first (the
  menu button, Home, the tab, its close button, New Design, Settings) and every control once.

keyboard_x11.py OLVIK [SHOTS_FOLDER]. Exits 0 when every check holds."""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi import focused, walk  # noqa: E402
from session import Session  # noqa: E402
from ui_script import Checks, onboarded_config, stop, verdict, visible_windows, wait_for, xdotool  # noqa: E402

PROGRAM = sys.argv[1]
SHOTS = sys.argv[2] if len(sys.argv) > 2 else None
KEY = "correct horse battery staple"


def main():
    check = Checks()
    failures = check.failures

    folder, config = onboarded_config("olvik-keyboard-x11-", KEY)
    program = None
    try:
        with Session("1600x1000") as session:
            env = dict(session.env, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=config,
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
            os.environ.update({"DISPLAY": session.display})
            program = subprocess.Popen([PROGRAM, "--port", "0"], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE, text=True)
            found = wait_for(lambda: visible_windows(env, program.pid), timeout=30)
            if not found:
                raise AssertionError("no window")
            window = found[0]
            xdotool(env, "windowactivate", "--sync", window)
            time.sleep(1.0)

            def shot(name):
                if SHOTS:
                    os.makedirs(SHOTS, exist_ok=True)
                    session.shot(os.path.join(SHOTS, name + ".png"))

            home, repeat = walk(env, "Tab")
            print("Home's Tab walk:", home)
            expected = ["menu-button", "home-tab", "new-tab", "settings-button", "start-new", "start-open",
                        "start-settings"]
            check(repeat is None, f"Tab came to {repeat} twice before coming round")
            check(home[:len(expected)] == expected, f"Home's Tab walk is {home}")
            back, repeat = walk(env, "shift+Tab")
            check(repeat is None, f"Shift+Tab came to {repeat} twice")
            check(back[:1] + back[1:][::-1] == home, f"Shift+Tab walks {back}")

            # F10 opens the menu over the window; Escape closes it.
            windows = len(visible_windows(env, program.pid))
            xdotool(env, "key", "--clearmodifiers", "F10")
            opened = wait_for(lambda: len(visible_windows(env, program.pid)) > windows, timeout=5)
            check(opened, "F10 showed no menu")
            shot("01-f10-menu")
            xdotool(env, "key", "--clearmodifiers", "Escape")
            check(wait_for(lambda: len(visible_windows(env, program.pid)) == windows, timeout=5),
                  "Escape left the menu open")

            # Return on Home's New Design opens a design; the workspace's walk starts with the bar.
            for _ in range(20):
                if focused() == "start-new":
                    break
                xdotool(env, "key", "--clearmodifiers", "Tab")
                time.sleep(0.1)
            check(focused() == "start-new", "Tab never reached Home's New Design")
            shot("02-home-new-design-focused")
            xdotool(env, "key", "--clearmodifiers", "Return")
            check(wait_for(lambda: "Untitled" in xdotool(env, "getwindowname", window), timeout=10),
                  "Return on New Design opened no design")
            time.sleep(0.5)
            design, repeat = walk(env, "Tab")
            print("The workspace's Tab walk:", design)
            check(repeat is None, f"Tab came to {repeat} twice in the workspace")
            # The design's tab is named by the id the program gave it.
            tab = next((name for name in design if name.startswith("tab-")), "tab-?")
            bar = ["menu-button", "home-tab", tab, "close-" + tab, "new-tab", "settings-button"]
            check(design[:len(bar)] == bar, f"the workspace's walk is {design}")
            check(len(design) == len(set(design)) and len(design) > len(bar),
                  f"the workspace's walk visits {design}")
            shot("03-workspace-walked")
    except AssertionError as problem:
        check(False, str(problem))
    finally:
        stop(program, timeout=10)
        shutil.rmtree(folder, ignore_errors=True)
    return verdict(failures, "keyboard under X11: every check held")


if __name__ == "__main__":
    sys.exit(main())
