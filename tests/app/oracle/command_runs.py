#!/usr/bin/env python3
"""The `olvik` command's outcomes word for word, as scripts see them: what it prints on the error stream,
that it prints nothing on standard output, and its exit status; also a windowed run without a display.
Usage: command_runs.py OLVIK DATA_DIR."""

import os
import subprocess
import sys
import tempfile

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(olvik, *arguments, env):
    return subprocess.run([olvik, *arguments], env=env, capture_output=True, text=True, timeout=120)


def main():
    olvik, data = sys.argv[1], sys.argv[2]
    card = os.path.join(data, "card.html")
    with tempfile.TemporaryDirectory() as tmp:
        config = os.path.join(tmp, "config")
        os.mkdir(config)
        base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        base["XDG_CONFIG_HOME"] = config
        out = lambda name: os.path.join(tmp, name)
        missing = out("missing.html")

        cases = [
            ("success", ["--render", card, out("ok.png")], "", 0),
            ("render fails", ["--render", card, out("x.png"), "--select", "abc"],
             "render failed: `abc` is not a layer id\n", 1),
            ("design not loadable", ["--render", missing, out("y.png")],
             f"could not open {missing}: ", 1),
            ("bridge port 70000", ["mcp-stdio", "70000"], "mcp bridge: `70000` is not a port\n", 1),
            ("bridge port -1", ["mcp-stdio", "-1"], "mcp bridge: `-1` is not a port\n", 1),
            ("bridge port 80x", ["mcp-stdio", "80x"], "mcp bridge: `80x` is not a port\n", 1),
            ("converter without paths", ["--jsx-html", "a.tsx"], "", 0),
        ]
        for name, arguments, stderr, status in cases:
            done = run(olvik, *arguments, env=base)
            check(done.stdout == "", f"{name}: printed {done.stdout!r} on standard output")
            if stderr.endswith("\n") or stderr == "":
                check(done.stderr == stderr, f"{name}: error stream {done.stderr!r}, not {stderr!r}")
            else:
                check(done.stderr.startswith(stderr) and done.stderr.count("\n") == 1,
                      f"{name}: error stream {done.stderr!r}, not one line starting {stderr!r}")
            check(done.returncode == status, f"{name}: status {done.returncode}, not {status}")
        check(os.path.getsize(out("ok.png")) > 0, "success: the picture is written")
        check(not os.path.exists(out("x.png")), "render fails: nothing written")

        # A windowed run with no display at all, and with one named that nobody serves: the program's own
        # line, not the toolkit's abort.
        for name, extra in [("no display", {}), ("display nobody serves", {"DISPLAY": ":97", "QT_QPA_PLATFORM": "xcb"})]:
            done = run(olvik, card, env=dict(base, **extra))
            check(done.stderr == "could not open a window: no display\n",
                  f"{name}: error stream {done.stderr!r}")
            check(done.stdout == "", f"{name}: printed {done.stdout!r} on standard output")
            check(done.returncode == 1, f"{name}: status {done.returncode}, not 1")

    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
