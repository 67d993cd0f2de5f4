#!/usr/bin/env python3
"""The key set-up dialog end to end on a real X desktop with a real desktop keyring: inside a private
D-Bus session with gnome-keyring (keyring/session.sh) and an X server with openbox (session.py), xdotool
clicks "Generate a Strong Key", "Copy", the check box and "Save to Keyring"; then the keyring holds the
key that is on the clipboard (secret-tool against xclip), the clipboard offers the password managers'
hint, and the dialog has closed with the answer true.

key_setup_x11.py PATH/TO/olvik-ui-script            starts the keyring session and runs itself inside
key_setup_x11.py --inside PATH/TO/olvik-ui-script   the checks. Exits 0 when every check holds."""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from session import Session  # noqa: E402
from ui_script import Script, centre, wait_for, xdotool  # noqa: E402

SIZE = (800, 720)


def click(env, script, window, element):
    x, y = centre(script.step(f"dump {element}"))
    xdotool(env, "mousemove", "--window", window, str(x), str(y), "click", "1")


def clipboard(env, *options):
    return subprocess.run(["xclip", "-selection", "clipboard", "-o", *options], env=env, capture_output=True,
                          text=True, timeout=10).stdout


def inside(program):
    failures = []
    with Session() as session:
        env = session.env
        script = Script(env, program, "key-setup", SIZE)
        try:
            window = script.window(by_pid=True)

            click(env, script, window, "generate-key")
            generated = wait_for(lambda: script.step("dump key-input").get("text", ""))
            click(env, script, window, "copy-key")
            copied = wait_for(lambda: clipboard(env))
            click(env, script, window, "saved-copy")
            time.sleep(0.3)
            targets = clipboard(env, "-t", "TARGETS")
            click(env, script, window, "key-save")
            closed = wait_for(lambda: script.step("dump dialogs") == [], timeout=20)
            if not closed:
                failures.append(f"the dialog did not close: {script.step('dump dialogs')}")
            answer = script.step("dump answer")
            if answer is not True:
                failures.append(f"the opener got {answer!r}, not true")

            stored = subprocess.run(["secret-tool", "lookup", "application", "olvik", "service", "Olvik document key",
                                     "account", "documents"], env=env, capture_output=True, text=True, timeout=20)
            if not copied or stored.stdout != copied:
                failures.append(f"the keyring holds {len(stored.stdout)} characters that are not the "
                                f"{len(copied)} on the clipboard ({stored.stderr.strip()})")
            if copied != generated:
                failures.append("the clipboard does not hold the generated key")
            if "x-kde-passwordManagerHint" not in targets.split():
                failures.append(f"the clipboard's targets lack the hint: {targets.split()}")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-key-setup-failure.png")
            print(f"the screen: {os.path.abspath('x11-key-setup-failure.png')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


def main():
    if sys.argv[1] == "--inside":
        return inside(sys.argv[2])
    return subprocess.run(["bash", os.path.join(HERE, "..", "keyring", "session.sh"), sys.executable,
                           os.path.abspath(__file__), "--inside", sys.argv[1]]).returncode


if __name__ == "__main__":
    sys.exit(main())
