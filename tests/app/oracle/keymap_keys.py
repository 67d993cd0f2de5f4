#!/usr/bin/env python3
"""Presses every row of the key table into `olvik-probe keymap` under a virtual X server, with xdotool
sending real key events through the X server, and checks what the program dispatched.

Run on a real X desktop (x11/session.py): keymap_keys.py PATH/TO/olvik-probe. Exits 0 when every check holds."""
import subprocess
import sys
import time
import queue
import threading

PROBE = sys.argv[1]

XDOTOOL_KEYS = {
    ",": "comma", "[": "bracketleft", "]": "bracketright", "=": "equal", "+": "plus", "-": "minus",
    "\\": "backslash", "left": "Left", "right": "Right", "up": "Up", "down": "Down", "home": "Home",
    "end": "End", "enter": "Return", "escape": "Escape", "backspace": "BackSpace", "delete": "Delete",
    "tab": "Tab", "f10": "F10",
}


def parse(keystroke):
    modifiers = []
    words = {"secondary-": "ctrl", "ctrl-": "ctrl", "alt-": "alt", "shift-": "shift"}
    found = True
    while found:
        found = False
        for word, modifier in words.items():
            if keystroke.startswith(word) and len(keystroke) > len(word):
                modifiers.append(modifier)
                keystroke = keystroke[len(word):]
                found = True
                break
    return modifiers, keystroke


def xdotool_combo(keystroke):
    modifiers, key = parse(keystroke)
    return "+".join(modifiers + [XDOTOOL_KEYS.get(key, key)])


class Probe:
    def __init__(self, *arguments):
        self.process = subprocess.Popen([PROBE, "keymap", *arguments], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.expect("ready")
        window = None
        for _ in range(50):
            found = subprocess.run(["xdotool", "search", "--name", "olvik-probe keymap"],
                                   capture_output=True, text=True).stdout.split()
            if found:
                window = found[0]
                break
            time.sleep(0.1)
        if window is None:
            raise SystemExit("the probe's window never appeared")
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def next_line(self, timeout=5.0):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return None

    def expect(self, wanted):
        line = self.next_line()
        if line != wanted:
            raise AssertionError(f"expected {wanted!r}, got {line!r}")

    def command(self, text):
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()

    def press(self, combo):
        subprocess.run(["xdotool", "key", "--clearmodifiers", combo], check=True)

    def close(self):
        self.command("quit")
        self.process.wait(timeout=10)


def key_table():
    rows = subprocess.run([PROBE, "keys"], capture_output=True, text=True, check=True).stdout.splitlines()
    return [row.split(" ") for row in rows]


def main():
    failures = []
    table = key_table()
    for text_edit in (False, True):
        probe = Probe(*(["--text-edit"] if text_edit else []))
        active = {"-", "CanvasText" if text_edit else "Canvas"}
        for keystroke, action, context in table:
            if context not in active:
                continue
            probe.press(xdotool_combo(keystroke))
            got = probe.next_line()
            if got != action:
                failures.append(f"{'text edit' if text_edit else 'canvas'}: {keystroke}: expected {action}, got {got}")
        if text_edit:
            # Tool letters are typed text while a text edit is active.
            for letter in "vhfarolpt":
                probe.press(letter)
                got = probe.next_line()
                if got != f"text: {letter}":
                    failures.append(f"text edit: {letter}: expected typed text, got {got}")
        else:
            # With the focus in a line edit outside the canvas, the canvas's keys are its own editing keys
            # and dispatch nothing.
            probe.command("focus edit")
            probe.expect("focused edit")
            for combo, wanted in [("a", "line edit: a"), ("b", "line edit: ab"), ("BackSpace", "line edit: a"),
                                  ("v", "line edit: av"), ("ctrl+d", None), ("Delete", None), ("z", None)]:
                probe.press(combo)
                if wanted is not None:
                    got = probe.next_line()
                    if got != wanted:
                        failures.append(f"line edit: {combo}: expected {wanted!r}, got {got!r}")
            # Ctrl+D and Delete at the end of the text change nothing and dispatch nothing: the next line is z.
            got = probe.next_line()
            if got != "line edit: avz":
                failures.append(f"line edit: a canvas key with the focus outside the canvas gave {got!r}")
        probe.close()
    for failure in failures:
        print(failure)
    print(f"{len(table)} bindings pressed, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
