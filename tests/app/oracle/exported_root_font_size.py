#!/usr/bin/env python3
"""A page on a root font size of its own (62.5 %, so that 1rem is 10px) opened with `olvik --render PAGE OUT
--boxes JSON --export COPY`: the exported page, laid out by headless Chromium, has the canvas's boxes, and
so has the export opened again by `olvik --render`. Usage: exported_root_font_size.py OLVIK."""

import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from probe_boxes_oracle import compare, relative  # noqa: E402

PAGE = os.path.join(HERE, "boxes", "rem_against_a_percent_root.html")


def render(olvik, page, folder, name, *more):
    boxes = os.path.join(folder, name + ".json")
    done = subprocess.run([olvik, "--render", page, os.path.join(folder, name + ".png"), "--boxes", boxes, *more],
                          capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        print(f"{name}: status {done.returncode}: {done.stderr.strip()}")
        return None
    with open(boxes) as f:
        return relative(json.load(f))


def main():
    olvik = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "copy.html")
        canvas = render(olvik, PAGE, folder, "canvas", "--export", copy)
        reopened = render(olvik, copy, folder, "reopened") if canvas is not None else None
        if canvas is None or reopened is None:
            return 1
        with open(copy) as f:
            if '<html style="font-size: 10px">' not in f.read():
                print("the export does not carry the root font size on its html element")
                return 1
        listing = os.path.join(folder, "pages.json")
        with open(listing, "w") as out:
            json.dump([copy], out)
        chromium = json.loads(subprocess.run(["node", os.path.join(HERE, "chromium_probe_boxes.mjs"), listing],
                                             check=True, capture_output=True, text=True).stdout)[0]
        problems = [f"export in Chromium: {p}" for p in compare(canvas, chromium)]
        problems += [f"export reopened: {p}" for p in compare(reopened, chromium)]
        for line in problems:
            print(line)
        print(f"{len(chromium)} boxes, {len(problems)} differences")
        return 1 if problems or not chromium else 0


if __name__ == "__main__":
    sys.exit(main())
