#!/usr/bin/env python3
"""The agent connection dialog on a real X desktop (Xvfb with openbox, from session.py): xdotool clicks the
Codex row and then its copy button; xclip reads the clipboard, which must hold the block's text exactly.
Then a prompt chip, read the same way.

mcp_dialog_x11.py PATH/TO/olvik-ui-script. Exits 0 when every check holds."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402
from ui_script import Script, centre, wait_for, xdotool  # noqa: E402

SCRIPT = sys.argv[1]
SIZE = (1200, 800)
CODEX = "codex mcp add olvik --url http://127.0.0.1:7331/mcp"
PROMPT = "Turn the selected layer in Olvik into a reusable component"


def clipboard(env):
    done = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env, capture_output=True, timeout=10)
    return done.stdout.decode("utf-8", "replace") if done.returncode == 0 else None


def main():
    failures = []
    with Session() as session:
        env = session.env
        script = Script(env, SCRIPT, "mcp-dialog", SIZE)
        try:
            window = script.window()

            def click(element_id):
                x, y = centre(script.step(f"dump {element_id}"))
                xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")

            click("agent-1")
            if not wait_for(lambda: script.step("dump copy-codex-text").get("visible")):
                raise AssertionError("the Codex block did not show")
            shown = script.step("dump copy-codex-text")["props"]["text"]
            if shown != CODEX:
                failures.append(f"the block shows {shown!r}")
            click("copy-codex")
            copied = wait_for(lambda: clipboard(env) == CODEX) and clipboard(env)
            if copied != CODEX:
                failures.append(f"xclip read {clipboard(env)!r}, the block holds {CODEX!r}")
            click("prompt-1")
            if not wait_for(lambda: clipboard(env) == PROMPT):
                failures.append(f"after the chip xclip read {clipboard(env)!r}")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-mcp-dialog-failure.png")
            print(f"the screen: {os.path.abspath('x11-mcp-dialog-failure.png')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
