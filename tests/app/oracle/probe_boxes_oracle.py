#!/usr/bin/env python3
"""The command line's layout boxes against Chromium: seeded pages of block, flex, grid and text, every
element probed, rendered with `olvik --render PAGE OUT --boxes JSON` and laid out by headless Chromium;
every box must agree within 0.05 px relative to the first probed element, and texts in their line count
and widest line. The pages under boxes/ (idioms of real sites: floats and clearing, inline-blocks, line
breaks, generated content, tables) are compared as well, within 0.5 px and lines exact.
With --scale S both lay the pages out for a device of S pixels per CSS pixel (`olvik --scale S`, Chromium
on a screen of that scale).
With --sites N it also lays out N pages written as real sites write them (site_pages.py, seeded by
--site-seed, which may list several seeds: S1,S2,...; N pages of each), within the pages' tolerance; pages using what the layout leaves out are counted apart and
not failed, and the figures say how many pages and boxes agree. --separate-borders keeps their tables'
borders separate; --span-widths lets their spanning head cells declare a width.
--no-fixtures leaves the pages under boxes/ out.
Usage: probe_boxes_oracle.py OLVIK [--pages N] [--seed S] [--keep DIR] [--fixtures DIR | --no-fixtures] [--scale S]
[--fixture-tolerance PX] [--sites N] [--site-seed S] [--separate-borders] [--span-widths]."""

import argparse
import json
import os
import random
import subprocess
import sys
import tempfile

from site_pages import site_page

HERE = os.path.dirname(os.path.abspath(__file__))
TOLERANCE = 0.05
FIXTURE_TOLERANCE = 0.5
WORDS = "design layer frame canvas grid flex block text page agent token colour shadow export".split()


class Page:
    def __init__(self, rng):
        self.rng = rng
        self.count = 0

    def probe(self):
        self.count += 1
        return f'data-probe="e{self.count}"'

    def text(self):
        words = " ".join(self.rng.choice(WORDS) for _ in range(self.rng.randint(1, 14)))
        size = self.rng.choice([12, 14, 16, 20])
        width = self.rng.choice(["", f"width: {self.rng.randint(60, 300)}px; "])
        return (f'<p {self.probe()} style="margin: {self.rng.randint(0, 12)}px 0; {width}font-size: {size}px; '
                f'line-height: {size + self.rng.choice([4, 8])}px">{words}</p>')

    def leaf(self):
        if self.rng.random() < 0.4:
            return self.text()
        return (f'<div {self.probe()} style="width: {self.rng.randint(10, 200)}px; height: {self.rng.randint(5, 80)}px; '
                f'margin: {self.rng.randint(0, 10)}px; padding: {self.rng.randint(0, 8)}px; '
                f'border: {self.rng.randint(0, 4)}px solid black"></div>')

    def container(self, depth):
        kind = self.rng.choice(["block", "flex", "grid"]) if depth < 3 else "leaf"
        if kind == "leaf":
            return self.leaf()
        children = "".join(self.container(depth + 1) if self.rng.random() < 0.35 else self.leaf()
                           for _ in range(self.rng.randint(1, 5)))
        style = f"padding: {self.rng.randint(0, 12)}px; border: {self.rng.randint(0, 3)}px solid gray; "
        if kind == "flex":
            style += (f"display: flex; flex-direction: {self.rng.choice(['row', 'column'])}; "
                      f"flex-wrap: {self.rng.choice(['nowrap', 'wrap'])}; gap: {self.rng.randint(0, 12)}px; "
                      f"align-items: {self.rng.choice(['stretch', 'flex-start', 'center', 'flex-end'])}; "
                      f"justify-content: {self.rng.choice(['flex-start', 'center', 'space-between'])}; ")
        elif kind == "grid":
            columns = " ".join(self.rng.choice(["80px", "1fr", "auto", "120px"]) for _ in range(self.rng.randint(1, 3)))
            style += f"display: grid; grid-template-columns: {columns}; gap: {self.rng.randint(0, 10)}px; "
        if self.rng.random() < 0.5:
            style += f"width: {self.rng.randint(200, 900)}px; "
        return f'<div {self.probe()} style="{style}">{children}</div>'

    def html(self):
        body = "".join(self.container(1) for _ in range(self.rng.randint(1, 3)))
        return ('<!doctype html><html><head><meta charset="utf-8"></head>'
                '<body style="margin: 0; font-family: \'DejaVu Sans\'">'
                f'<div data-probe="top" style="width: 1000px">{body}</div></body></html>')


def relative(boxes):
    """Olvik's boxes relative to the first probed element, probed keys only, in document order."""
    probed = [(k, v) for k, v in boxes.items() if k.startswith("p")]
    if not probed:
        return {}
    ox, oy = probed[0][1][0], probed[0][1][1]
    return {k: [v[0] - ox, v[1] - oy] + v[2:] for k, v in probed}


def compare(ours, theirs, tolerance=TOLERANCE):
    problems = []
    for key, expected in theirs.items():
        got = ours.get(key)
        if got is None:
            problems.append(f"{key}: no box")
            continue
        for i, name in enumerate(["x", "y", "width", "height"]):
            if got[i] is None or abs(got[i] - expected[i]) > tolerance:
                problems.append(f"{key} {name}: {got[i]} against {expected[i]:.4f}")
        if len(expected) > 4:
            if len(got) < 6:
                problems.append(f"{key}: no text lines")
            elif got[4] != expected[4] or abs(got[5] - expected[5]) > tolerance:
                problems.append(f"{key} lines: {got[4]}, {got[5]} against {expected[4]}, {expected[5]:.4f}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("olvik")
    parser.add_argument("--pages", type=int, default=60)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep")
    parser.add_argument("--fixtures", default=os.path.join(HERE, "boxes"))
    parser.add_argument("--no-fixtures", action="store_true")
    parser.add_argument("--scale", default="1")
    parser.add_argument("--fixture-tolerance", type=float, default=FIXTURE_TOLERANCE)
    parser.add_argument("--sites", type=int, default=0)
    parser.add_argument("--site-seed", default="1")
    parser.add_argument("--separate-borders", action="store_true")
    parser.add_argument("--span-widths", action="store_true")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as temporary:
        folder = args.keep or temporary
        os.makedirs(folder, exist_ok=True)
        files = []
        for n in range(args.pages):
            path = os.path.join(folder, f"page-{n}.html")
            with open(path, "w") as out:
                out.write(Page(random.Random(args.seed * 100003 + n)).html())
            files.append(path)
        generated = len(files)
        outside = set()
        seeds = [int(seed) for seed in args.site_seed.split(",")] if args.sites else []
        for seed in seeds:
            for n in range(args.sites):
                path = os.path.join(folder, f"site-{n}.html" if len(seeds) == 1 else f"site-{seed}-{n}.html")
                html, leaves_out = site_page(random.Random(seed * 100019 + n), not args.separate_borders,
                                             args.span_widths)
                with open(path, "w") as out:
                    out.write(html)
                if leaves_out:
                    outside.add(len(files))
                files.append(path)
        sites = range(generated, len(files))
        site_boxes = [0, 0]
        site_pages = [0, 0]
        if not args.no_fixtures and os.path.isdir(args.fixtures):
            files += sorted(os.path.join(args.fixtures, name) for name in os.listdir(args.fixtures)
                            if name.endswith(".html"))
        listing = os.path.join(folder, "pages.json")
        with open(listing, "w") as out:
            json.dump(files, out)
        chromium = json.loads(subprocess.run(["node", os.path.join(HERE, "chromium_probe_boxes.mjs"), listing,
                                              args.scale], check=True, capture_output=True, text=True).stdout)
        failing = 0
        for n, path in enumerate(files):
            boxes = os.path.join(folder, f"boxes-{n}.json")
            run = subprocess.run([args.olvik, "--render", path, os.path.join(folder, f"boxes-{n}.png"), "--boxes", boxes,
                                  "--scale", args.scale], capture_output=True, text=True)
            if not os.path.exists(boxes):
                print(f"page {n}: no boxes written: {run.stderr.strip()}")
                failing += 1
                continue
            with open(boxes) as f:
                problems = compare(relative(json.load(f)), chromium[n],
                                   TOLERANCE if n < generated else args.fixture_tolerance)
            if n in sites and n not in outside:
                wrong = {line.split(" ")[0].rstrip(":") for line in problems}
                site_boxes[0] += len(chromium[n]) - len(wrong)
                site_boxes[1] += len(chromium[n])
                site_pages[0] += not problems
                site_pages[1] += 1
            if problems:
                print(f"page {n} ({path}){' (leaves out)' if n in outside else ''}:")
                for line in problems[:8]:
                    print("  " + line)
                failing += n not in outside
        if args.sites:
            print(f"sites: {site_pages[0]} of {site_pages[1]} pages agree, {site_boxes[0]} of {site_boxes[1]} boxes; "
                  f"{len(outside)} pages use what the layout leaves out")
        print(f"{len(files)} pages, {failing} differ")
        return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())
