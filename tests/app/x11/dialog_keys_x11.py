#!/usr/bin/env python3
"""Return and Escape in each of the program's dialogs on a real X desktop (Xvfb with openbox, from
session.py): the `dialogs` target of olvik-ui-script opens one dialog at a time on a window probe and
xdotool types into it. Each dialog takes the keyboard focus when it opens; then, by the table below,
Escape closes the closing question, the agent dialog and the shader picker with no answer and leaves the
key set-up, the unlock dialog and the welcome open; Return presses the accented answer or the control
that has the focus, and in a key field moves on or submits as that dialog defines.

dialog_keys_x11.py PATH/TO/olvik-ui-script [SHOTS_FOLDER]. Exits 0 when every check holds."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402
from ui_script import Checks, Script, verdict, wait_for, xdotool  # noqa: E402

SCRIPT = sys.argv[1]
SHOTS = sys.argv[2] if len(sys.argv) > 2 else None
SIZE = (1100, 860)
KEY = "correct horse battery staple"

# Escape: the answer it gives, or None where the dialog must stay open.
ESCAPE = [
    ("prompt", "prompt none"),
    ("mcp", "mcp closed"),
    ("shader", "shader closed 0"),
    ("key-setup", None),
    ("unlock", None),
    ("welcome", None),
]

# Return: the keys typed before it, each followed by the control that must have the focus then (None: any),
# and what the dialog shows or answers after Return. The keys: ("type", TEXT, ID), ("key", NAME, ID), or
# ("walk", "Tab" or "shift+Tab", ID): that key until ID has the focus, at most once round the dialog.
#   ("answer", TEXT)        the dialog closed with that answer
#   ("focus", ID)           the focus moved to ID, the dialog still open
#   ("shown", ID)           element ID shows, the dialog still open, nothing answered
#   ("gone", ID)            element ID no longer shows (it was pressed), the dialog still open
RETURN = [
    # The closing question: its first, accented answer is Save.
    ("prompt", [], ("answer", "prompt 0")),
    # The focused answer, not the accented one, when Tab has moved on.
    ("prompt", [("key", "Tab", "prompt-1")], ("answer", "prompt 1")),
    ("prompt", [("key", "shift+Tab", "prompt-2")], ("answer", "prompt 2")),
    # The agent dialog: the focused client row shows its command and keeps the focus; Close by the keyboard.
    ("mcp", [("key", "Tab", "agent-1")], ("shown", "copy-codex-text")),
    ("mcp", [("key", "Tab", "agent-1"), ("key", "Return", "agent-1"), ("walk", "Tab", "connect-close")],
     ("answer", "mcp closed")),
    # The shader picker: the focused card adds its shader.
    ("shader", [], ("answer", "shader closed 1")),
    ("shader", [("key", "Tab", None)], ("answer", "shader closed 1")),
    # The key set-up: Return in the key field moves to the confirmation, there it saves; a key without the
    # saved-copy box says so, and with it the key is stored.
    ("key-setup", [("type", KEY, "key-input")], ("focus", "confirm-input")),
    ("key-setup", [("type", KEY, "key-input"), ("key", "Return", "confirm-input"), ("type", KEY, "confirm-input")],
     ("shown", "key-error")),
    ("key-setup", [("type", KEY, "key-input"), ("key", "Return", "confirm-input"), ("type", KEY, "confirm-input"),
                   ("walk", "Tab", "saved-copy"), ("key", "space", "saved-copy"),
                   ("walk", "shift+Tab", "confirm-input")],
     ("answer", "key-setup true")),
    # The unlock dialog: Return in the key field tries the key (no key opens this file).
    ("unlock", [("type", "not the key at all", "unlock-key")], ("shown", "unlock-error")),
    # The welcome: Return presses its accented Get Started.
    ("welcome", [], ("gone", "welcome-start")),
]


def main():
    check = Checks()
    failures = check.failures

    with Session("1280x1000") as session:
        env = session.env
        script = Script(env, SCRIPT, "dialogs", SIZE)
        shots = 0

        def shot(name):
            nonlocal shots
            if SHOTS:
                shots += 1
                os.makedirs(SHOTS, exist_ok=True)
                session.shot(os.path.join(SHOTS, f"{shots:02d}-{name}.png"))

        try:
            window = script.window()

            def state():
                return script.step("dump dialog")

            def answers():
                return script.step("dump answers")

            def key(name):
                xdotool(env, "key", "--window", window, "--clearmodifiers", name)

            def open_dialog(kind):
                """Opens `kind` and waits until it has the focus; the focused control's id."""
                script.step(f"dialog-open {kind}")
                opened = wait_for(lambda: (lambda s: s if s["open"] and s["in_dialog"] else None)(state()))
                check(opened, f"{kind}: the focus is not in the dialog when it opens ({state()})")
                return state()["focus"]

            def shows(element):
                # A step about an element that is not there ends the script: the ids are asked first.
                if element not in script.step("dump ids"):
                    return False
                return bool(script.step(f"dump {element}").get("visible"))

            def close_all():
                # Dialogs that the keyboard may not close are closed by the script between the cases, and
                # what they answer then is let through before the next case counts.
                if not state()["open"]:
                    return
                while state()["open"]:
                    script.step("dialog-close")
                time.sleep(0.3)
                answers()

            for kind, expected in ESCAPE:
                close_all()
                seen = len(answers())
                focus = open_dialog(kind)
                print(f"{kind}: opens with the focus on {focus!r}")
                key("Escape")
                if expected is None:
                    time.sleep(0.5)
                    check(state()["open"] and state()["in_dialog"], f"{kind}: Escape closed it ({state()})")
                    check(len(answers()) == seen, f"{kind}: Escape answered {answers()[seen:]}")
                else:
                    check(wait_for(lambda: not state()["open"]), f"{kind}: Escape left it open")
                    check(wait_for(lambda: answers()[seen:] == [expected]),
                          f"{kind}: after Escape the answers are {answers()[seen:]}, not {[expected]}")

            for kind, before, (outcome, value) in RETURN:
                close_all()
                seen = len(answers())
                open_dialog(kind)
                for step in before:
                    action, text, focus = step
                    if action == "type":
                        xdotool(env, "type", "--window", window, "--delay", "5", text)
                    elif action == "walk":
                        for _ in range(30):
                            if state()["focus"] == focus:
                                break
                            before_key = state()["focus"]
                            key(text)
                            wait_for(lambda: state()["focus"] != before_key, timeout=2)
                    else:
                        key(text)
                    if focus is not None:
                        check(wait_for(lambda: state()["focus"] == focus),
                              f"{kind}: after {action} {text!r} the focus is on {state()['focus']!r}, not {focus!r}")
                shot(f"{kind}-before-return")
                key("Return")
                label = f"{kind} after {[step[1] for step in before]}"
                if outcome == "answer":
                    check(wait_for(lambda: answers()[seen:] == [value]),
                          f"{label}: Return answered {answers()[seen:]}, not {[value]}")
                    check(wait_for(lambda: not state()["open"]), f"{label}: Return left it open")
                elif outcome == "focus":
                    check(wait_for(lambda: state()["focus"] == value),
                          f"{label}: Return left the focus on {state()['focus']!r}, not {value!r}")
                    check(state()["open"], f"{label}: Return closed it")
                elif outcome == "shown":
                    check(wait_for(lambda: shows(value)),
                          f"{label}: Return did not show {value}")
                    check(state()["open"] and answers()[seen:] == [], f"{label}: Return answered {answers()[seen:]}")
                elif outcome == "gone":
                    check(wait_for(lambda: not shows(value)),
                          f"{label}: Return did not press {value}")
                    check(state()["open"], f"{label}: Return closed it")
        except AssertionError as problem:
            check(False, str(problem))
        except BrokenPipeError:
            check(False, "the script ended: " + script.errors()[-4000:])
        finally:
            if script.process.poll() is None:
                script.close()
        if failures:
            session.shot("x11-dialog-keys-failure.png")
            print(f"the screen: {os.path.abspath('x11-dialog-keys-failure.png')}")
    return verdict(failures, "Return and Escape in every dialog: every check held")


if __name__ == "__main__":
    sys.exit(main())
