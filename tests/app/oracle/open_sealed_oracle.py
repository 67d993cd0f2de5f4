#!/usr/bin/python3
"""Oracle: a design written by the independent .olvik writer (Argon2id with 4 lanes, two pages, a
camera on the second page, one web font) opened by `olvik-probe open` against its documents list of
records, the key typed into the unlock dialog; the tab shows the file's pages, page and camera. A key
that does not open it leaves the dialog asking with its message.

  open_sealed_oracle.py OLVIK_PROBE OLVIK_PY FONT
"""
import json
import os
import subprocess
import sys
import tempfile

probe, writer, font = sys.argv[1], sys.argv[2], sys.argv[3]
key = "the oracle's own document key"

with tempfile.TemporaryDirectory() as folder:
    def put(name, data):
        path = os.path.join(folder, name)
        with open(path, "wb") as out:
            out.write(data if isinstance(data, bytes) else data.encode())
        return path

    html = ("<!--olvik--><!doctype html><html><head><style data-base></style></head><body>"
            '<div data-canvas-x="40" data-canvas-y="60" data-page="0" style="width: 320px; height: 200px"></div>'
            '<div data-canvas-x="0" data-canvas-y="0" data-page="1" style="width: 100px; height: 50px"></div>'
            '<div data-canvas-x="200" data-canvas-y="0" data-page="1" style="width: 100px; height: 50px"></div>'
            "</body></html>")
    entries = [
        "document.html=" + put("document.html", html),
        "view.json=" + put("view.json", json.dumps({"zoom": 0.5, "pan_x": 10.0, "pan_y": 20.0, "page": 1},
                                                   separators=(",", ":"))),
        "pages.json=" + put("pages.json", json.dumps(["Home", "Detail"])),
        "fonts.json=" + put("fonts.json", json.dumps([{"family": "Oracle Sans", "name": "DejaVu Sans",
                                                        "file": "fonts/0"}])),
        "fonts/0=" + put("font.ttf", open(font, "rb").read()),
    ]
    design = os.path.join(folder, "Oracle.olvik")
    subprocess.run([writer, "seal", design, "8192,1,4"] + entries, input=key.encode() + b"\n", check=True)

    failures = []
    opened = subprocess.run([probe, "open", design, "--key"], input=key + "\n", capture_output=True, text=True,
                            timeout=120)
    lines = opened.stdout.splitlines()
    for expected in ["unlock: \u201cOracle.olvik\u201d is locked", "tab: d1 \u201cOracle\u201d (front)",
                     "path: " + design, "pages: Home, Detail", "current page: 1", "camera: zoom 0.5 pan 10 20",
                     "roots: 2", "key: yes", "unsaved: no", "font: Oracle Sans / DejaVu Sans"]:
        if expected not in lines:
            failures.append("missing %r" % expected)
    if opened.returncode != 0:
        failures.append("status %d" % opened.returncode)

    wrong = subprocess.run([probe, "open", design, "--key"], input="not the key\n", capture_output=True, text=True,
                           timeout=120)
    if "unlock error: That key doesn't open \u201cOracle.olvik\u201d." not in wrong.stdout.splitlines():
        failures.append("wrong key: %r" % wrong.stdout)
    if any(line.startswith("path: ") and line != "path: none" for line in wrong.stdout.splitlines()):
        failures.append("a wrong key opened the design")

    if failures:
        print("\n".join(failures))
        print(opened.stdout + opened.stderr)
        sys.exit(1)
print("ok")
