#!/usr/bin/env python3
"""The clipboard's HTML through the real xclip on an X desktop (session.py): xclip holds a 1 MB page with
non-ASCII text as "text/html" and `olvik-probe clipboard` gives it back byte for byte, also when the page
is held as FF FE and UTF-16LE; then app-tests' ClipboardX11 tests run on the same display, where a window
of the test owns the clipboard.

clipboard_x11.py PATH/TO/olvik-probe PATH/TO/app-tests. Exits 0 when every check holds."""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402

PROBE, TESTS = sys.argv[1], sys.argv[2]


def page():
    row = "<p>Grüße, 東京, ½ — naïve café ✓</p>\n"
    body = row * (1_000_000 // len(row.encode("utf-8")))
    return "<!doctype html><html><body>\n" + body + "</body></html>\n"


def hold(env, data):
    """xclip owns the clipboard with `data` as text/html (it stays in the background serving it)."""
    with tempfile.NamedTemporaryFile(delete=False) as f:
        f.write(data)
        path = f.name
    subprocess.run(["xclip", "-selection", "clipboard", "-t", "text/html", "-i", path], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.unlink(path)
    # The owner answers once it holds the selection.
    for _ in range(100):
        listed = subprocess.run(["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"], env=env,
                                capture_output=True)
        if b"text/html" in listed.stdout:
            return
        time.sleep(0.05)
    raise AssertionError("xclip did not come to own the clipboard")


def main():
    failures = []
    text = page()
    with Session() as session:
        env = dict(session.env)
        env.pop("WAYLAND_DISPLAY", None)
        for what, held in (("UTF-8", text.encode("utf-8")),
                           ("FF FE and UTF-16LE", b"\xff\xfe" + text.encode("utf-16-le"))):
            hold(env, held)
            got = subprocess.run([PROBE, "clipboard"], env=env, capture_output=True, timeout=30)
            if got.returncode != 0:
                failures.append(f"{what}: the probe gave status {got.returncode}")
            elif got.stdout != text.encode("utf-8"):
                failures.append(f"{what}: {len(got.stdout)} bytes came back for {len(text.encode('utf-8'))}")
        own = subprocess.run([TESTS, "--gtest_filter=ClipboardX11.*"], env={**env, "QT_QPA_PLATFORM": "xcb"},
                             capture_output=True, text=True, timeout=120)
        if own.returncode != 0 or "[  PASSED  ] 1 test." not in own.stdout:
            failures.append("ClipboardX11 failed:\n" + own.stdout[-3000:] + own.stderr[-2000:])
    for failure in failures:
        print(failure)
    if not failures:
        print("clipboard on X: every check held")
    return 1 if failures else 0


sys.exit(main())
