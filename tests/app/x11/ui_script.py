"""olvik-ui-script driven over a real X desktop: the script's JSON lines as a Python object, xdotool,
waiting for a condition, a fresh onboarded configuration, stopping the program and the verdict of a run
of checks. Shared by the X tests of this folder."""
import json
import os
import queue
import subprocess
import sys
import tempfile
import threading
import time


class Script:
    def __init__(self, env, program, target, size, *options):
        self.env = env
        self.target = target
        self.process = subprocess.Popen(
            [program, "--platform", "xcb", "--target", target, "--size", f"{size[0]}x{size[1]}", *options,
             "--serve"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1, env=env)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(json.loads(line))

    def next(self, timeout=10.0):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("the script did not answer; its errors: " + self.errors())

    def errors(self):
        if self.process.poll() is None:
            return "(still running)"
        return self.process.stderr.read()

    def step(self, text):
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()
        line = self.next()
        if "error" in line:
            raise AssertionError(f"{text}: {line['error']}")
        return line.get("result")

    def window(self, activate=True, by_pid=False):
        """Waits for the ready line and the script's window (found by its title "olvik-ui-script TARGET", or
        as the process's one visible window) and gives the window's id, raised unless told not to."""
        ready = self.next()
        if ready.get("ready") != self.target:
            raise AssertionError(f"expected the ready line, got {ready}")
        if by_pid:
            found = wait_for(lambda: visible_windows(self.env, self.process.pid))
            if not found:
                raise AssertionError("no visible window of the script")
        else:
            title = f"olvik-ui-script {self.target}"
            found = wait_for(lambda: xdotool(self.env, "search", "--name", f"^{title}$").split())
            if not found:
                raise AssertionError(f"no window named \"{title}\"")
        if activate:
            xdotool(self.env, "windowactivate", "--sync", found[0])
        return found[0]

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)


def xdotool(env, *arguments):
    return subprocess.run(["xdotool", *arguments], env=env, check=True, capture_output=True, text=True).stdout


def visible_windows(env, pid):
    """The ids of the process's windows that are mapped, none while xdotool finds none."""
    try:
        return xdotool(env, "search", "--onlyvisible", "--pid", str(pid)).split()
    except subprocess.CalledProcessError:
        return []


def wait_for(condition, timeout=5.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return condition()


def centre(element):
    x, y, width, height = element["geometry"]
    return x + width // 2, y + height // 2


def onboarded_config(prefix, key):
    """`key` stored as the design key in the desktop keyring, and a fresh folder (named from `prefix`) with an
    onboarded configuration: no autosave, designs saved in the folder. Returns (folder, XDG_CONFIG_HOME)."""
    subprocess.run(["secret-tool", "store", "--label", "Olvik document key", "application", "olvik", "service",
                    "Olvik document key", "account", "documents"], input=key.encode(), check=True)
    folder = tempfile.mkdtemp(prefix=prefix)
    config = os.path.join(folder, "config")
    os.makedirs(os.path.join(config, "olvik"))
    with open(os.path.join(config, "olvik", "settings.json"), "w") as out:
        json.dump({"autosave": False, "folder": os.path.join(folder, "designs"), "onboarded": True}, out)
    return folder, config


def stop(program, timeout=5):
    """Ends the program when it still runs: asked to end, killed after `timeout` seconds."""
    if program is None or program.poll() is not None:
        return
    program.terminate()
    try:
        program.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait(timeout=timeout)


class Checks:
    """A run's checks, called as `check(condition, message)`: each that fails is said on stderr and kept in
    `failures` for the verdict; the call answers the condition."""

    def __init__(self):
        self.failures = []

    def __call__(self, condition, message):
        if not condition:
            self.failures.append(message)
            print("FAIL:", message, file=sys.stderr)
        return condition


def verdict(failures, held):
    """The exit status of a run of checks: how many failed on stderr, or the sentence `held` when none did."""
    if failures:
        print(f"{len(failures)} check(s) failed", file=sys.stderr)
        return 1
    print(held)
    return 0
