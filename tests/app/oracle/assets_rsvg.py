#!/usr/bin/env python3
"""The program's own pictures as outside software sees them: every icon and logo that the program
serves, drawn by rsvg-convert, has the same pixels as the drawing it was made from in node_modules (the
four caption-button icons, drawn by the program itself, only draw something); the application icon is a 1024 by 1024 RGBA PNG by Pillow, with a transparent outside and an opaque inside.
Usage: assets_rsvg.py OLVIK_PROBE NODE_MODULES."""

import io
import subprocess
import sys

from PIL import Image

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def probe(olvik_probe, *arguments):
    return subprocess.run([olvik_probe, "assets", *arguments], capture_output=True, check=True).stdout


def pixels(svg):
    png = subprocess.run(["rsvg-convert", "-w", "96", "-h", "96", "-f", "png"], input=svg,
                         capture_output=True, check=True).stdout
    image = Image.open(io.BytesIO(png)).convert("RGBA")
    return image.size, image.tobytes()


def main():
    olvik_probe, node_modules = sys.argv[1], sys.argv[2]
    icons = probe(olvik_probe, "list", "icons/").decode().split()
    logos = probe(olvik_probe, "list", "agents/").decode().split()
    check(len(icons) == 87, f"{len(icons)} icons")  # the 78 own, the kit's five and the four caption icons
    drawn_here = {f"icons/window-{n}.svg" for n in ("minimize", "maximize", "restore", "close")}
    check(drawn_here <= set(icons), f"caption icons missing from {icons}")
    check(logos == [f"agents/{n}.svg" for n in ("claude", "codex", "cursor", "grok")], f"logos {logos}")
    for path in drawn_here:
        size, drawn = pixels(probe(olvik_probe, "load", path))
        check(size == (96, 96) and any(drawn[3::4]), f"{path} draws nothing")
    for path in icons + logos:
        if path in drawn_here:
            continue
        name = path.split("/", 1)[1]
        source = (f"{node_modules}/lucide-static/icons/{name}" if path.startswith("icons/")
                  else f"{node_modules}/@lobehub/icons-static-svg/icons/{name}")
        with open(source, "rb") as f:
            original = f.read()
        ours = probe(olvik_probe, "load", path)
        size, drawn = pixels(ours)
        check(size == (96, 96) and drawn == pixels(original)[1], f"{path} draws differently from {source}")
        check(any(drawn[3::4]), f"{path} draws nothing")

    icon = Image.open(io.BytesIO(probe(olvik_probe, "app-icon")))
    check(icon.format == "PNG" and icon.mode == "RGBA" and icon.size == (1024, 1024),
          f"application icon is {icon.format} {icon.mode} {icon.size}")
    check(icon.getpixel((0, 0))[3] == 0 and icon.getpixel((512, 700))[3] == 255,
          "application icon: a transparent corner and an opaque inside")

    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
