#!/usr/bin/env python3
"""A page whose sheet, @imported sheet and @font-face font come over http from the loopback test server,
opened on every road that imports a page: `olvik --render PAGE OUT --boxes JSON` ends with status 0, asks
for each address once, and its boxes equal headless Chromium's within 0.05 px (texts in their line count
and widest line); `olvik-probe open` opens it with its web font; an instance's write_html and capture_url
take it, and refuse a write_html of 200,000 nested elements. Then a Tailwind CSS v4 page (the browser build served from node_modules) whose body sets the
monospace family over the sans-serif one of Tailwind's base layer: its boxes equal Chromium's.
Usage: web_page_runs.py OLVIK OLVIK_PROBE SUPPORT_DIR FONT TAILWIND_BROWSER_BUILD."""

import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from probe_boxes_oracle import compare, relative  # noqa: E402

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Served</title>
<link rel="stylesheet" href="{base}/sheet.css"></head>
<body style="margin: 0"><div data-probe="top" style="width: 1000px">
<div data-probe="linked" class="linked"></div>
<div data-probe="imported" class="imported"></div>
<p data-probe="text" class="text">Web fonts reach the page through an imported sheet and wrap as a browser wraps them</p>
</div></body></html>
"""
SHEET = '@import url("parts/more.css");\n.linked { width: 320px; height: 40px; margin-bottom: 6px }\n'
MORE = ('@font-face { font-family: "Web Face"; src: url("../face.ttf") format("truetype") }\n'
        '.imported { width: 150px; height: 24px; padding: 4px; border: 2px solid black }\n'
        '.text { font-family: "Web Face", serif; font-size: 18px; line-height: 24px; width: 260px; margin: 8px 0 }\n')


TAILWIND_PAGE = """<!doctype html><html><head><meta charset="utf-8">
<script src="{base}/npm/@tailwindcss/browser@4/dist/index.global.js"></script></head>
<body class="font-mono m-0"><div data-probe="top" class="w-[1000px] p-4">
<p data-probe="small" class="w-64 text-sm">A body class sets the page's family over the one the base layer gives the root</p>
<p data-probe="base" class="w-80 mt-3 leading-7">Every line of this paragraph breaks where the browser breaks it</p>
<h2 data-probe="heading" class="w-72 mt-2 text-xl font-bold">Monospaced headings wrap too</h2>
</div></body></html>
"""


def boxes_against_chromium(olvik, env, tmp, name, local, url):
    """Renders the local page, lays the served one out in Chromium, and compares the probed boxes."""
    boxes = os.path.join(tmp, name + ".json")
    done = subprocess.run([olvik, "--render", local, os.path.join(tmp, name + ".png"), "--boxes", boxes],
                          env=env, capture_output=True, text=True, timeout=120)
    check(done.returncode == 0, f"{name} render: status {done.returncode}, {done.stderr!r}")
    check(done.stderr == "", f"{name} render printed {done.stderr!r}")
    ours = relative(json.load(open(boxes))) if os.path.exists(boxes) else {}
    listing = os.path.join(tmp, name + "-pages.json")
    with open(listing, "w") as f:
        json.dump([url], f)
    chromium = json.loads(subprocess.run(["node", os.path.join(HERE, "chromium_probe_boxes.mjs"), listing],
                                         check=True, capture_output=True, text=True).stdout)[0]
    check(len(chromium) == 4, f"{name}: Chromium probed {sorted(chromium)}")
    for problem in compare(ours, chromium):
        check(False, f"{name} boxes: {problem}")


def main():
    olvik, probe, support, font, tailwind = sys.argv[1:6]
    with tempfile.TemporaryDirectory() as tmp:
        served = os.path.join(tmp, "served")
        os.makedirs(os.path.join(served, "parts"))
        log = os.path.join(tmp, "requests.log")
        open(log, "w").close()
        server = subprocess.Popen(["/usr/bin/python3", os.path.join(support, "http_log_server.py"), served, log],
                                  stdout=subprocess.PIPE, text=True)
        try:
            base = f"http://127.0.0.1:{server.stdout.readline().strip()}"
            page = PAGE.format(base=base)
            for name, text in [("page.html", page), ("sheet.css", SHEET), ("parts/more.css", MORE)]:
                with open(os.path.join(served, name), "w") as f:
                    f.write(text)
            shutil.copy(font, os.path.join(served, "face.ttf"))
            local = os.path.join(tmp, "page.html")
            with open(local, "w") as f:
                f.write(page)
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(tmp, "config"))

            # The command-line render.
            boxes_against_chromium(olvik, env, tmp, "page", local, f"{base}/page.html")
            paths = sorted(line.split("\t")[0] for line in open(log).read().splitlines() if "\tOlvik/" in line)
            check(paths == ["/face.ttf", "/parts/more.css", "/sheet.css"], f"render asked for {paths}")

            # Opening the page as the windowed program does.
            opened = subprocess.run([probe, "open", local], env=env, capture_output=True, text=True, timeout=120)
            check(opened.returncode == 0, f"open: status {opened.returncode}, {opened.stderr!r}")
            check("roots: 1\n" in opened.stdout, f"open: {opened.stdout!r}")
            check("font: Web Face / " in opened.stdout, f"open: no web font in {opened.stdout!r}")

            # The agents' tools.
            agents = subprocess.run(["node", os.path.join(HERE, "web_page_sdk.mjs"), olvik, local, f"{base}/page.html"],
                                    env=env, capture_output=True, text=True, timeout=180)
            check(agents.returncode == 0, f"agents: status {agents.returncode}, {agents.stderr[-800:]!r}")
            if agents.returncode == 0:
                calls = json.loads(agents.stdout)
                for name in ["write_html", "capture_url", "list_documents"]:
                    check(calls.get(name, {}).get("isError") is False, f"{name}: {calls.get(name)}")
                check(calls.get("huge_write_html") == {"isError": True, "text": "the HTML has more than 50000 elements; "
                                                       "insert it in parts of at most 50000"},
                      f"huge write_html: {calls.get('huge_write_html')}")

            # Tailwind CSS v4: the body's font-mono over the root's font-sans.
            build = os.path.join(served, "npm", "@tailwindcss", "browser@4", "dist")
            os.makedirs(build)
            shutil.copy(tailwind, os.path.join(build, "index.global.js"))
            tailwind_page = TAILWIND_PAGE.format(base=base)
            for folder in (served, tmp):
                with open(os.path.join(folder, "tailwind.html"), "w") as f:
                    f.write(tailwind_page)
            boxes_against_chromium(olvik, env, tmp, "tailwind", os.path.join(tmp, "tailwind.html"),
                                   f"{base}/tailwind.html")
        finally:
            server.terminate()
            server.wait()
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
