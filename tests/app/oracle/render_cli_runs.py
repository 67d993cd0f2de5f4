#!/usr/bin/env python3
"""The command-line render as people and scripts run it: `olvik --render DESIGN OUT [--boxes JSON]
[--select ID] [--scale S]`, its files read back by ImageMagick's `identify` and its failures as printed;
then the command's outcomes word for word (error stream, nothing on standard output, exit status), also for
a windowed run without a display. Usage: render_cli_runs.py OLVIK DATA_DIR."""

import json
import os
import subprocess
import sys
import tempfile

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(olvik, *arguments, config, env=None, timeout=120):
    env = env if env is not None else dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=config)
    try:
        return subprocess.run([olvik, *arguments], env=env, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(arguments, None, "", f"still running after {timeout} s")


def identify(path, form="%m %w %h"):
    return subprocess.run(["identify", "-format", form, path], capture_output=True, text=True).stdout.strip()


def main():
    olvik, data = sys.argv[1], sys.argv[2]
    card = os.path.join(data, "card.html")
    with tempfile.TemporaryDirectory() as tmp:
        config = os.path.join(tmp, "config")
        os.mkdir(config)
        out = lambda name: os.path.join(tmp, name)

        # The page as a PNG whatever the name says, with its boxes; the first root at the origin.
        done = run(olvik, "--render", card, out("page.jpg"), "--boxes", out("boxes.json"), "--scale", "2",
                   config=config)
        check(done.stderr == "", f"page render printed {done.stderr!r}")
        kind, width, height = identify(out("page.jpg")).split()
        check(kind == "PNG", f"page render is {kind}, not PNG")
        with open(out("boxes.json")) as f:
            text = f.read()
        boxes = json.loads(text)
        check(text.startswith("{\n  ") and not text.endswith("\n"), "boxes are two-space JSON without a final line break")
        first_key, first = next(iter(boxes.items()))
        check(first[:2] == [0, 0], f"the first root {first_key} is at {first[:2]}")
        check(int(width) == round(first[2] * 2) and int(height) == round(first[3] * 2),
              f"the picture {width}x{height} is the first root {first[2:4]} at scale 2")
        card_id = next(key for key, box in boxes.items() if box[2:4] == [200, 100])

        # One layer as JPEG, as PNG (capital letters), as its standalone page.
        done = run(olvik, "--render", card, out("card.jpeg"), "--select", card_id, config=config)
        check(identify(out("card.jpeg"), "%m %w %h %Q") == "JPEG 200 100 92", f"layer JPEG: {identify(out('card.jpeg'), '%m %w %h %Q')}")
        done = run(olvik, "--render", card, out("card.JPG"), "--select", card_id, config=config)
        check(identify(out("card.JPG")).startswith("PNG 200 100"), "a capital JPG extension gives PNG")
        done = run(olvik, "--render", card, out("card.html"), "--select", card_id, "--scale", "3", config=config)
        with open(out("card.html")) as f:
            page = f.read()
        check(page.startswith("<!doctype html>") and "Card title" in page, "the layer's standalone page")

        # Failures, each after the boxes file.
        for select, target, message in [
            ("abc", "x.png", "render failed: `abc` is not a layer id"),
            ("n99999", "x.html", "render failed: no layer with id n99999"),
            ("n99999", "x.png", "render failed: layer has no layout"),
        ]:
            boxes_file = out(f"boxes-{select}-{target}.json")
            done = run(olvik, "--render", card, out(target), "--boxes", boxes_file, "--select", select, config=config)
            check(done.stderr.strip() == message, f"--select {select} {target}: {done.stderr.strip()!r}")
            check(os.path.exists(boxes_file), f"--select {select} {target}: the boxes file is written first")
            check(not os.path.exists(out(target)), f"--select {select} {target}: nothing written")

        outcomes(olvik, card, config, out)

    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


USAGE = """usage: olvik [--port N] [DESIGN...]
       olvik --render DESIGN OUT [--scale S] [--boxes JSON] [--select IDS] [--export HTML] [--react FOLDER]
       olvik --ui-snapshot DESIGN OUT [--hide-panels] [--select IDS] [UI-STATE OPTIONS]
       olvik --jsx-html SOURCE OUT
       olvik mcp-stdio [PORT]
       olvik --version | --help
"""


def outcomes(olvik, card, config, out):
    """Each run's error stream, standard output and status, word for word."""
    base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    base["XDG_CONFIG_HOME"] = config
    missing = out("missing.html")
    cases = [
        ("success", ["--render", card, out("ok.png")], "", 0),
        ("render fails", ["--render", card, out("x.png"), "--select", "abc"], "render failed: `abc` is not a layer id\n", 1),
        ("design not loadable", ["--render", missing, out("y.png")], f"could not open {missing}: ", 1),
        ("bridge port 70000", ["mcp-stdio", "70000"], "mcp bridge: `70000` is not a port\n", 1),
        ("bridge port -1", ["mcp-stdio", "-1"], "mcp bridge: `-1` is not a port\n", 1),
        ("bridge port 80x", ["mcp-stdio", "80x"], "mcp bridge: `80x` is not a port\n", 1),
        # A command line the program cannot act on starts nothing, not even under the offscreen platform,
        # where a windowed run would serve agents until it is stopped.
        ("render without output", ["--render", card], "olvik: `--render` needs a design and an output path\n" + USAGE, 1),
        ("render alone", ["--render"], "olvik: `--render` needs a design and an output path\n" + USAGE, 1),
        ("snapshot without values", ["--ui-snapshot"], "olvik: `--ui-snapshot` needs a design and an output path\n" + USAGE, 1),
        ("snapshot without output", ["--ui-snapshot", card], "olvik: `--ui-snapshot` needs a design and an output path\n" + USAGE, 1),
        ("unknown option", ["--frobnicate", card], "olvik: unknown option `--frobnicate`\n" + USAGE, 1),
        ("misspelt render option", ["--render", card, out("z.png"), "--sclae", "2"], "olvik: unknown option `--sclae`\n" + USAGE, 1),
        ("converter not first", [card, "--jsx-html", "a.tsx", "b.html"], "olvik: `--jsx-html` must be the first argument\n" + USAGE, 1),
        # Every malformed or misplaced option and every stray argument, with the problem named.
        *[(f"usage: {' '.join(arguments)}", arguments, f"olvik: {problem}\n" + USAGE, 1) for arguments, problem in [
            (["--jsx-html"], "`--jsx-html` needs a source and an output path"),
            (["--jsx-html", "App.tsx"], "`--jsx-html` needs a source and an output path"),
            (["--jsx-html", "App.tsx", out("j.html"), "more"], "unexpected argument `more`"),
            (["--render", card, out("s1.png"), "--scale"], "`--scale` needs a value"),
            (["--render", card, out("s2.png"), "--scale", "abc"], "`--scale` takes a number from 0.1 to 4, not `abc`"),
            (["--render", card, out("s3.png"), "--scale", "nan"], "`--scale` takes a number from 0.1 to 4, not `nan`"),
            (["--render", card, out("s4.png"), "--scale", "-1"], "`--scale` takes a number from 0.1 to 4, not `-1`"),
            (["--render", card, out("s5.png"), "--scale", "1e9"], "`--scale` takes a number from 0.1 to 4, not `1e9`"),
            (["--render", card, out("s6.png"), "--boxes"], "`--boxes` needs a value"),
            (["--render", card, out("s7.png"), "--select"], "`--select` needs a value"),
            (["--render", card, out("s8.png"), "--export"], "`--export` needs a value"),
            (["--render", card, out("s9.png"), "extra"], "unexpected argument `extra`"),
            (["--port", "abc", card], "`--port` takes a port from 1 to 65535, not `abc`"),
            (["--port", "99999", card], "`--port` takes a port from 1 to 65535, not `99999`"),
            (["--port", "-5", card], "`--port` takes a port from 1 to 65535, not `-5`"),
            (["--port"], "`--port` needs a value"),
            (["--scale", "2", card], "`--scale` goes with `--render`"),
            (["--boxes", out("b.json"), card], "`--boxes` goes with `--render`"),
            (["--select", "n3", card], "`--select` goes with `--render` or `--ui-snapshot`"),
            (["--tab", "theme", card], "`--tab` goes with `--ui-snapshot`"),
        ]],
        # A windowed run with no display at all, and with one named that nobody serves: the program's own
        # line, not the toolkit's abort.
        ("no display", [card], "could not open a window: no display\n", 1),
        ("display nobody serves", [card], "could not open a window: no display\n", 1),
    ]
    for name, arguments, stderr, status in cases:
        env = dict(base, DISPLAY=":97", QT_QPA_PLATFORM="xcb") if name == "display nobody serves" else base
        usage_error = stderr.startswith("olvik: ")
        if usage_error:
            env = dict(base, QT_QPA_PLATFORM="offscreen")
        done = run(olvik, *arguments, config=config, env=env, timeout=20 if usage_error else 120)
        check(done.stdout == "", f"{name}: printed {done.stdout!r} on standard output")
        if stderr.endswith("\n") or stderr == "":
            check(done.stderr == stderr, f"{name}: error stream {done.stderr!r}, not {stderr!r}")
        else:
            check(done.stderr.startswith(stderr) and done.stderr.count("\n") == 1,
                  f"{name}: error stream {done.stderr!r}, not one line starting {stderr!r}")
        check(done.returncode == status, f"{name}: status {done.returncode}, not {status}")
    check(not os.path.exists(os.path.join(config, "olvik", "mcp-connection.json")), "a usage error started the MCP server")
    check(not os.path.exists(out("z.png")), "misspelt render option: nothing written")
    for written in ["j.html", "b.json"] + [f"s{i}.png" for i in range(1, 10)]:
        check(not os.path.exists(out(written)), f"a usage error wrote {written}")
    done = run(olvik, "--help", config=config, env=base)
    check((done.stdout, done.stderr, done.returncode) == (USAGE, "", 0), f"--help: {done!r}")
    check(os.path.getsize(out("ok.png")) > 0, "success: the picture is written")
    check(not os.path.exists(out("x.png")), "render fails: nothing written")


if __name__ == "__main__":
    sys.exit(main())
