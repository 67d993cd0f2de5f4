#!/usr/bin/env python3
"""The UI snapshot as people and scripts run it: `olvik --ui-snapshot DESIGN OUT [UI-STATE OPTIONS]`, its
pictures read back by Pillow (an independent decoder), its failures as printed with their exit status;
after every run the design file is byte for byte and time for time as it was, and the XDG folders and the
home folder are still empty (no settings, documents list, account, connection file or autosave).
Usage: ui_snapshot_runs.py OLVIK DATA_DIR."""

import hashlib
import os
import subprocess
import sys
import tempfile

from PIL import Image

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def fingerprint(path):
    with open(path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    return digest, os.stat(path).st_mtime_ns


def left_behind(folders):
    found = []
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            found += [os.path.join(root, name) for name in dirs + files]
    return found


def main():
    olvik, data = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        design = os.path.join(tmp, "design.html")
        with open(os.path.join(data, "design.html"), "rb") as source, open(design, "wb") as copy:
            copy.write(source.read())
        os.utime(design, ns=(1_600_000_000_000_000_000, 1_600_000_000_000_000_000))
        before = fingerprint(design)
        folders = {name: os.path.join(tmp, name) for name in ("config", "data", "cache", "state", "home")}
        for folder in folders.values():
            os.mkdir(folder)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM") and not k.startswith("XDG_")}
        env.update(XDG_CONFIG_HOME=folders["config"], XDG_DATA_HOME=folders["data"],
                   XDG_CACHE_HOME=folders["cache"], XDG_STATE_HOME=folders["state"], HOME=folders["home"],
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(tmp, "no-session-bus"))
        out = lambda name: os.path.join(tmp, name)

        def run(name, *options, environment=None, cwd=None):
            try:
                done = subprocess.run([olvik, "--ui-snapshot", design, name, *options], env=environment or env,
                                      capture_output=True, text=True, timeout=60, cwd=cwd or tmp)
            except subprocess.TimeoutExpired:
                check(False, f"{name} {options}: still running after 60 s")
                return None
            check(fingerprint(design) == before, f"{name} {options}: the design changed")
            stray = left_behind(folders.values())
            check(not stray, f"{name} {options}: left {stray}")
            for path in sorted(stray, key=len, reverse=True):  # so that the next run is judged alone
                (os.rmdir if os.path.isdir(path) else os.remove)(path)
            return done

        # The picture as Pillow reads it: PNG, RGBA, the window's size; JPEG by either extension.
        done = run("out.png")
        check(done.returncode == 0 and done.stderr == "" and done.stdout == "",
              f"out.png: status {done.returncode}, said {done.stderr!r}")
        with Image.open(out("out.png")) as picture:
            check((picture.format, picture.mode, picture.size) == ("PNG", "RGBA", (1280, 800)),
                  f"out.png is {picture.format} {picture.mode} {picture.size}")
            check(picture.getpixel((640, 400))[3] == 255, "the window's middle is not opaque")
        for name in ("out.jpg", "OUT.JPEG"):
            done = run(name)
            check(done.returncode == 0, f"{name}: status {done.returncode}, said {done.stderr!r}")
            with Image.open(out(name)) as picture:
                check((picture.format, picture.size) == ("JPEG", (1280, 800)),
                      f"{name} is {picture.format} {picture.size}")

        # A path of no picture format: said, status 1, nothing written.
        done = run("out.txt")
        check(done.returncode == 1, f"out.txt: status {done.returncode}")
        check(done.stderr == "could not save out.txt: `.txt` names no picture format (use .png, .jpg or .jpeg)\n",
              f"out.txt said {done.stderr!r}")
        check(not os.path.exists(out("out.txt")), "out.txt was written")
        # A folder that does not exist.
        done = run(out("missing/out.png"))
        check(done.returncode == 1 and done.stderr.startswith("could not save " + out("missing/out.png") + ": "),
              f"missing folder: status {done.returncode}, said {done.stderr!r}")

        # Every state, its picture of the size it asks for; the design and the folders untouched.
        for name, options, size in [
            ("size.png", ["--ui-size", "800x600"], (800, 600)),
            ("size-ignored.png", ["--ui-size", "800X600"], (1280, 800)),
            ("size-cut.png", ["--ui-size", "9000.5x300.2"], (8192, 301)),
            ("theme.png", ["--tab", "theme", "--select", "n3"], (1280, 800)),
            ("pages.png", ["--pages", "Home, About ,Contact", "--tab", "pages"], (1280, 800)),
            ("home.png", ["--home", "--tab", "assets"], (1280, 800)),
            ("settings.png", ["--settings", "account"], (1280, 800)),
            ("rename.png", ["--rename-tab", "--hide-panels"], (1280, 800)),
            ("agent.png", ["--connect-agent", "2"], (1280, 800)),
            ("welcome.png", ["--welcome", "saving"], (1280, 800)),
            ("update.png", ["--update-available", "9.9.9", "--agent-working"], (1280, 800)),
            ("onboarding.png", ["--onboarding"], (1280, 800)),
            ("menu.png", ["--select", "n9", "--right-click", "400,300"], (1280, 800)),
        ]:
            done = run(name, *options)
            if done is None:
                continue
            check(done.returncode == 0 and done.stderr == "", f"{options}: status {done.returncode}, said {done.stderr!r}")
            with Image.open(out(name)) as picture:
                check((picture.format, picture.mode, picture.size) == ("PNG", "RGBA", size),
                      f"{options}: {picture.format} {picture.mode} {picture.size}")

        # The platform named plainly gets the same screen; a design that cannot be opened ends with status 1.
        done = run("plain.png", "--select", "n9", "--right-click", "400,300",
                   environment=dict(env, QT_QPA_PLATFORM="offscreen"))
        check(done.returncode == 0, f"plain offscreen: status {done.returncode}, said {done.stderr!r}")
        with Image.open(out("plain.png")) as plain, Image.open(out("menu.png")) as menu:
            check(plain.tobytes() == menu.tobytes(), "the plain offscreen platform pictures the menu elsewhere")
        # A platform with no display to open the window on.
        done = run("nowhere.png", environment=dict(env, QT_QPA_PLATFORM="xcb"))
        check(done.returncode == 1 and done.stderr == "render failed: could not open a window\n",
              f"no display: status {done.returncode}, said {done.stderr!r}")
        check(not os.path.exists(out("nowhere.png")), "no display: a picture was written")
        missing = out("nothing.html")
        done = subprocess.run([olvik, "--ui-snapshot", missing, out("x.png")], env=env, capture_output=True,
                              text=True, timeout=60)
        check(done.returncode == 1 and done.stderr.startswith(f"could not open {missing}: "),
              f"missing design: status {done.returncode}, said {done.stderr!r}")

    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
