#!/usr/bin/env python3
"""Windows and Save As of the real program on a real X desktop (Xvfb 1920x1080 with openbox, from
session.py), inside a fresh desktop keyring holding the document key (run it through
tests/app/keyring/session.sh):

- the first window is 1440x900, centred on the screen;
- Ctrl+Shift+N opens the next one 28 px right of and below the front window, at its size, and after
  xdotool moves the front window, the next one opens 28 px from its new place;
- an agent creates a design with an artboard over MCP; Ctrl+Shift+S, a path typed into the save dialog
  and Enter write the file, which the independent .olvik reader opens with the keyring's key, and the
  window's _NET_WM_NAME is the file's stem.

windows_x11.py OLVIK OLVIK_PY [SHOTS_FOLDER]. Exits 0 when every check holds."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402
from ui_script import Checks, verdict, visible_windows, wait_for, xdotool  # noqa: E402

PROGRAM, READER = sys.argv[1], sys.argv[2]
SHOTS = sys.argv[3] if len(sys.argv) > 3 else None
KEY = "correct horse battery staple"
SCREEN = (1920, 1080)


def geometry(env, window):
    text = xdotool(env, "getwindowgeometry", "--shell", window)
    values = dict(line.split("=") for line in text.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def window_name(env, window):
    out = subprocess.run(["xprop", "-id", window, "_NET_WM_NAME"], env=env, capture_output=True, text=True).stdout
    found = re.search(r'= "(.*)"', out)
    return found.group(1) if found else None


class Mcp:
    """The smallest streamable-HTTP MCP client: initialize, then tools/call."""

    def __init__(self, url):
        self.url = url
        self.session = None
        self.next_id = 0
        self.post({"jsonrpc": "2.0", "id": self.take_id(), "method": "initialize",
                   "params": {"protocolVersion": "2025-03-26", "capabilities": {},
                              "clientInfo": {"name": "windows-x11", "version": "1"}}})
        self.post({"jsonrpc": "2.0", "method": "notifications/initialized"})

    def take_id(self):
        self.next_id += 1
        return self.next_id

    def post(self, message):
        headers = {"Content-Type": "application/json", "Accept": "application/json, text/event-stream"}
        if self.session:
            headers["Mcp-Session-Id"] = self.session
        request = urllib.request.Request(self.url, data=json.dumps(message).encode(), headers=headers)
        with urllib.request.urlopen(request, timeout=30) as response:
            self.session = response.headers.get("Mcp-Session-Id") or self.session
            body = response.read().decode()
        if not body.strip():
            return None
        if body.lstrip().startswith("{"):
            return json.loads(body)
        for line in body.splitlines():
            if line.startswith("data:"):
                return json.loads(line[5:])
        return None

    def call(self, name, arguments):
        answer = self.post({"jsonrpc": "2.0", "id": self.take_id(), "method": "tools/call",
                            "params": {"name": name, "arguments": arguments}})
        result = answer["result"]
        if result.get("isError"):
            raise AssertionError(f"{name}: {result['content'][0]['text']}")
        return result


def main():
    check = Checks()
    failures = check.failures

    subprocess.run(["secret-tool", "store", "--label", "Olvik document key", "application", "olvik", "service",
                    "Olvik document key", "account", "documents"], input=KEY.encode(), check=True)
    folder = tempfile.mkdtemp(prefix="olvik-windows-x11-")
    config = os.environ.get("XDG_CONFIG_HOME") or os.path.join(folder, "config")
    os.makedirs(os.path.join(config, "olvik"), exist_ok=True)
    designs = os.path.join(folder, "designs")
    os.makedirs(designs)
    with open(os.path.join(config, "olvik", "settings.json"), "w") as out:
        json.dump({"autosave": False, "folder": designs, "onboarded": True}, out)
    program = None
    try:
        with Session(f"{SCREEN[0]}x{SCREEN[1]}") as session:
            env = dict(session.env, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=config)
            program = subprocess.Popen([PROGRAM, "--port", "0"], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE, text=True)
            said = []
            address = []

            def read():
                for line in program.stderr:
                    said.append(line.rstrip("\n"))
                    found = re.match(r"^Olvik MCP server: (http://127\.0\.0\.1:\d+/mcp)$", line.strip())
                    if found:
                        address.append(found.group(1))

            threading.Thread(target=read, daemon=True).start()
            first = wait_for(lambda: visible_windows(env, program.pid), timeout=30)
            if not first:
                raise AssertionError("no window: " + "\n".join(said))
            first = first[0]
            time.sleep(0.5)
            x, y, width, height = geometry(env, first)
            check((width, height) == (1440, 900), f"first window {width}x{height}")
            # Centred: the client area, or the frame around it, sits in the middle of the screen.
            check(abs(x + width // 2 - SCREEN[0] // 2) <= 2 and abs(y + height // 2 - SCREEN[1] // 2) <= 40,
                  f"first window at {x},{y} is not centred")

            def open_next(previous):
                before = set(visible_windows(env, program.pid))
                xdotool(env, "windowactivate", "--sync", previous)
                xdotool(env, "key", "--clearmodifiers", "ctrl+shift+n")
                opened = wait_for(lambda: [w for w in visible_windows(env, program.pid) if w not in before],
                                  timeout=10)
                if not opened:
                    raise AssertionError("Ctrl+Shift+N opened no window")
                time.sleep(0.5)
                return opened[0]

            second = open_next(first)
            sx, sy, sw, sh = geometry(env, second)
            check((sx - x, sy - y, sw, sh) == (28, 28, width, height),
                  f"second window at {sx},{sy} {sw}x{sh}, first at {x},{y}")
            xdotool(env, "windowmove", "--sync", second, "100", "60")
            time.sleep(0.5)
            mx, my, _, _ = geometry(env, second)
            third = open_next(second)
            tx, ty, tw, th = geometry(env, third)
            check((tx - mx, ty - my, tw, th) == (28, 28, width, height),
                  f"third window at {tx},{ty}, the moved front at {mx},{my}")
            if SHOTS:
                os.makedirs(SHOTS, exist_ok=True)
                session.shot(os.path.join(SHOTS, "cascaded-windows.png"))

            # An agent's design, saved with Save As into a typed path.
            wait_for(lambda: address, timeout=10)
            if not address:
                raise AssertionError("no MCP address: " + "\n".join(said))
            mcp = Mcp(address[0])
            created = mcp.call("create_document", {})["structuredContent"]
            mcp.call("create_artboard", {"document": created["document"], "name": "Poster", "width": 400,
                                         "height": 300})
            xdotool(env, "windowactivate", "--sync", third)
            time.sleep(0.3)
            before = set(visible_windows(env, program.pid))
            xdotool(env, "key", "--clearmodifiers", "ctrl+shift+s")
            dialog = wait_for(lambda: [w for w in visible_windows(env, program.pid) if w not in before],
                              timeout=10)
            check(bool(dialog), "Ctrl+Shift+S showed no save dialog")
            target = os.path.join(designs, "Launch poster")
            if dialog:
                time.sleep(0.5)
                if SHOTS:
                    session.shot(os.path.join(SHOTS, "save-dialog.png"))
                xdotool(env, "key", "--clearmodifiers", "ctrl+a")
                xdotool(env, "type", "--delay", "5", target)
                xdotool(env, "key", "--clearmodifiers", "Return")
                saved = target + ".olvik"
                wait_for(lambda: os.path.exists(saved), timeout=30)
                check(os.path.exists(saved), f"{saved} was not written")
                if os.path.exists(saved):
                    read = subprocess.run(["/usr/bin/python3", READER, "open", saved], input=KEY.encode(),
                                          capture_output=True)
                    check(read.returncode == 0 and b"document.html" in read.stdout,
                          f"the reader could not open it: {read.stderr.decode()}")
                    name = wait_for(lambda: window_name(env, third) == "Launch poster", timeout=5)
                    check(name, f"_NET_WM_NAME is {window_name(env, third)!r}")
    finally:
        if program is not None and program.poll() is None:
            program.terminate()
            try:
                program.wait(timeout=5)
            except subprocess.TimeoutExpired:
                program.kill()
        shutil.rmtree(folder, ignore_errors=True)
    return verdict(failures, "windows and Save As on X11: every check holds")


if __name__ == "__main__":
    sys.exit(main())
