#!/usr/bin/env python3
"""Home with cloud and recent designs, by the keyboard alone on a real X desktop (Xvfb with openbox, from
session.py), inside a fresh desktop keyring (run it through tests/app/keyring/session.sh). The program is
signed in to the fake cloud service (tests/app/cloud/fake_cloud.py, two designs) and has two recent pages;
the focus is read over AT-SPI (atspi.py: the focused control's description is its element id).

- xdotool's Tab walks the bar, Home's three buttons, then each cloud row and its trash button, then each
  recent row and its trash button, as they show top to bottom, each once, and comes back round; Shift+Tab
  walks the same way back.
- Return on a recent row opens that page in a tab (the window takes its name); Return on a cloud row
  downloads that design (its GET in the service's log).

home_keys_x11.py OLVIK [SHOTS_FOLDER]. Exits 0 when every check holds."""
import json
import os
import shutil
import subprocess
import sys
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from atspi import focused, walk  # noqa: E402
from session import Session  # noqa: E402
from ui_script import Checks, onboarded_config, stop, verdict, visible_windows, wait_for, xdotool  # noqa: E402

PROGRAM = sys.argv[1]
SHOTS = sys.argv[2] if len(sys.argv) > 2 else None
KEY = "correct horse battery staple"
TOKEN = "x11-home-keys-token"
FAKE_CLOUD = os.path.join(HERE, "..", "cloud", "fake_cloud.py")

BAR = ["menu-button", "home-tab", "new-tab", "settings-button"]
HOME = ["start-new", "start-open", "start-settings",
        "cloud-0", "delete-cloud-0", "cloud-1", "delete-cloud-1",
        "recent-0", "delete-recent-0", "recent-1", "delete-recent-1"]


def admin(api, path, body):
    request = urllib.request.Request(f"{api}/_admin/{path}", data=json.dumps(body).encode(), method="POST")
    with urllib.request.urlopen(request, timeout=10) as answer:
        return answer.status


def main():
    check = Checks()
    failures = check.failures

    folder, config = onboarded_config("olvik-home-keys-x11-", KEY)
    pages = []
    for name, colour in (("Poster", "#336699"), ("Card", "#993366")):
        path = os.path.join(folder, name + ".html")
        with open(path, "w") as out:
            out.write(f'<div style="width: 320px; height: 200px; background: {colour}"></div>')
        pages.append(path)
    with open(os.path.join(config, "olvik", "recent.json"), "w") as out:
        json.dump(pages, out)
    port_file = os.path.join(folder, "port")
    log_file = os.path.join(folder, "log.jsonl")
    cloud = subprocess.Popen([sys.executable, FAKE_CLOUD, "--port-file", port_file, "--log", log_file,
                              "--max-seconds", "170"])
    program = None
    try:
        port = wait_for(lambda: os.path.exists(port_file) and open(port_file).read().strip(), timeout=10)
        if not port:
            raise AssertionError("the fake cloud service did not start")
        api = f"http://127.0.0.1:{port}"
        profile = {"user": {"email": "ada@example.org"}, "organization": {"id": "org-7", "name": "Engines"}}
        admin(api, "token", {"token": TOKEN, "profile": profile})
        for ident, name in (("f-plan", "Plan"), ("f-site", "Site")):
            admin(api, "file", {"id": ident, "name": name, "content_base64": ""})
        subprocess.run(["secret-tool", "store", "--label", "Olvik account", "application", "olvik", "service",
                        "Olvik account", "account", "session"], input=TOKEN.encode(), check=True)

        def requests():
            if not os.path.exists(log_file):
                return []
            with open(log_file) as log:
                return [json.loads(line) for line in log if line.strip()]

        with Session("1600x1000") as session:
            env = dict(session.env, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=config,
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", OLVIK_API_URL=api)
            os.environ.update({"DISPLAY": session.display})
            program = subprocess.Popen([PROGRAM, "--port", "0"], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE, text=True)
            found = wait_for(lambda: visible_windows(env, program.pid), timeout=30)
            if not found:
                raise AssertionError("no window")
            window = found[0]
            xdotool(env, "windowactivate", "--sync", window)
            from atspi import extents
            if not wait_for(lambda: extents("cloud-1") and extents("recent-1"), timeout=30):
                raise AssertionError("Home did not list both cloud designs and both recent pages")
            time.sleep(0.5)

            def shot(name):
                if SHOTS:
                    os.makedirs(SHOTS, exist_ok=True)
                    session.shot(os.path.join(SHOTS, name + ".png"))

            shot("01-home-listed")
            ahead, repeat = walk(env, "Tab")
            print("Home's Tab walk:", ahead)
            check(repeat is None, f"Tab came to {repeat} twice before coming round")
            check(ahead == BAR + HOME, f"Home's Tab walk is {ahead}, not {BAR + HOME}")
            back, repeat = walk(env, "shift+Tab")
            check(repeat is None, f"Shift+Tab came to {repeat} twice")
            check(back[:1] + back[1:][::-1] == ahead, f"Shift+Tab walks {back}")

            def focus_on(target):
                for _ in range(len(BAR + HOME) + 2):
                    if focused() == target:
                        return True
                    xdotool(env, "key", "--clearmodifiers", "Tab")
                    time.sleep(0.1)
                return focused() == target

            # Return on a cloud row asks the service for that design.
            check(focus_on("cloud-1"), "Tab never reached the second cloud row")
            shot("02-cloud-row-focused")
            asked = len(requests())
            xdotool(env, "key", "--clearmodifiers", "Return")
            check(wait_for(lambda: any(r["method"] == "GET" and r["path"] == "/files/f-site"
                                       for r in requests()[asked:]), timeout=15),
                  f"Return on the cloud row downloaded nothing: {requests()[asked:]}")
            # The download is no design: the window says so and stays on Home. Return on a recent row
            # opens its page.
            time.sleep(1.0)
            xdotool(env, "windowactivate", "--sync", window)
            check(focus_on("recent-1"), "Tab never reached the second recent row")
            xdotool(env, "key", "--clearmodifiers", "Return")
            check(wait_for(lambda: "Card" in xdotool(env, "getwindowname", window), timeout=15),
                  f"Return on the recent row opened {xdotool(env, 'getwindowname', window).strip()!r}")
            shot("03-recent-opened")
    except AssertionError as problem:
        check(False, str(problem))
    finally:
        stop(program, timeout=10)
        stop(cloud)
        shutil.rmtree(folder, ignore_errors=True)
    return verdict(failures, "Home by the keyboard: every check held")


if __name__ == "__main__":
    sys.exit(main())
