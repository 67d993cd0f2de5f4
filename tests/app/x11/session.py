#!/usr/bin/env python3
"""A real X desktop for the window's end-to-end checks: Xvfb on a display it picks itself (-displayfd),
the openbox window manager, and a wait until openbox has claimed the screen (_NET_SUPPORTING_WM_CHECK on
the root window). Both are ended by their process ids, never by name.

As a program: session.py [--screen WxH] [--shot PATH] -- COMMAND [ARG...]
runs COMMAND with DISPLAY set, and when it fails writes a picture of the whole screen (ImageMagick's
`import -window root`) to PATH (default: x11-failure.png in the working folder). Exits with the command's
status.

As a module: `with Session() as session: subprocess.run(..., env=session.env)`."""
import argparse
import os
import select
import subprocess
import sys
import time


class SessionError(RuntimeError):
    pass


def _end(process, grace=3.0):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=grace)


class Session:
    def __init__(self, screen="1920x1200", start_timeout=10.0):
        self.screen = screen
        self.start_timeout = start_timeout
        self.xvfb = None
        self.openbox = None
        self.display = None
        self.env = None

    def __enter__(self):
        try:
            self._start_xvfb()
            self._start_openbox()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        try:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.screen}x24", "-nolisten", "tcp",
                 "-noreset"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            os.close(write_end)
        number = b""
        deadline = time.monotonic() + self.start_timeout
        with os.fdopen(read_end, "rb", buffering=0) as pipe:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or self.xvfb.poll() is not None:
                    raise SessionError("Xvfb did not start")
                ready, _, _ = select.select([pipe], [], [], left)
                if ready:
                    chunk = pipe.read(16)
                    if not chunk:
                        raise SessionError("Xvfb ended before naming its display")
                    number += chunk
        self.display = ":" + number.decode().strip()
        # Without Mesa's shader cache: it sits in the home folder every test shares, and each program writes
        # it as it exits; on a loaded disk that exit took over 10 s (0.1-0.6 s without it, 0.1-2 s with it
        # in twelve runs side by side), past the bounds the scripts give a program to end.
        self.env = dict(os.environ, DISPLAY=self.display, MESA_SHADER_CACHE_DISABLE="true")
        self.env.pop("WAYLAND_DISPLAY", None)

    def _start_openbox(self):
        self.openbox = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + self.start_timeout
        while time.monotonic() < deadline:
            if self.openbox.poll() is not None:
                raise SessionError("openbox ended at start")
            found = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                   capture_output=True, text=True)
            if found.returncode == 0 and "window id #" in found.stdout:
                return
            time.sleep(0.05)
        raise SessionError("openbox never claimed the screen")

    def shot(self, path):
        """A picture of the whole screen; True when written."""
        done = subprocess.run(["import", "-window", "root", path], env=self.env, capture_output=True)
        return done.returncode == 0

    def close(self):
        _end(self.openbox)
        _end(self.xvfb)
        self.openbox = None
        self.xvfb = None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--screen", default="1920x1200")
    parser.add_argument("--shot", default="x11-failure.png")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    command = options.command[1:] if options.command[:1] == ["--"] else options.command
    if not command:
        parser.error("no command to run")
    with Session(options.screen) as session:
        status = subprocess.run(command, env=session.env).returncode
        if status != 0:
            if session.shot(options.shot):
                print(f"the screen at the failure: {os.path.abspath(options.shot)}", file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main())
