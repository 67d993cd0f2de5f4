#!/usr/bin/env python3
"""The canvas target on a real X desktop (Xvfb with openbox, from session.py): xdotool turns the wheel
with Ctrl held over the canvas, which zooms about the pointer (the camera dump keeps the canvas point under
it), and the screen's picture (`import -window root`) cropped to the window equals the canvas's own grab.

canvas_x11.py PATH/TO/olvik-ui-script. Exits 0 when every check holds."""
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import Session  # noqa: E402
from ui_script import Script, wait_for, xdotool  # noqa: E402

SCRIPT = sys.argv[1]
SIZE = (640, 400)
PAGE = ('<div style="width: 300px; height: 200px; background-color: #e8eef8; border-radius: 12px; '
        'border: 2px solid #5070a0"><div style="width: 120px; height: 60px; background-color: #3060d0; '
        'border-radius: 6px"></div></div>')


def window_origin(env, window):
    info = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True, check=True).stdout
    values = {}
    for line in info.splitlines():
        line = line.strip()
        for key in ("Absolute upper-left X", "Absolute upper-left Y"):
            if line.startswith(key + ":"):
                values[key] = int(line.split(":")[1])
    return values["Absolute upper-left X"], values["Absolute upper-left Y"]


def main():
    failures = []
    folder = tempfile.mkdtemp(prefix="canvas-x11-")
    page = os.path.join(folder, "page.html")
    with open(page, "w") as out:
        out.write(PAGE)
    with Session() as session:
        env = session.env
        script = Script(env, SCRIPT, "canvas", SIZE)
        try:
            window = script.window()
            script.step(f"canvas-page {page}")
            script.step("canvas-camera 20 10 1")
            before = script.step("dump camera")

            # Ctrl and one notch away from the user over (300, 200): one line of 40 pixels, times e^0.4.
            x, y = 300, 200
            xdotool(env, "mousemove", "--window", window, str(x), str(y))
            xdotool(env, "keydown", "ctrl", "click", "4", "keyup", "ctrl")
            after = wait_for(lambda: (lambda c: c if c["zoom"] != before["zoom"] else None)(script.step("dump camera")))
            if not after:
                failures.append(f"Ctrl and the wheel did not zoom: {script.step('dump camera')}")
            else:
                if abs(after["zoom"] - math.exp(0.4)) > 1e-4:
                    failures.append(f"one notch zooms by e^0.4: {after}")
                cx0 = (x - before["pan"][0]) / before["zoom"]
                cy0 = (y - before["pan"][1]) / before["zoom"]
                cx1 = (x - after["pan"][0]) / after["zoom"]
                cy1 = (y - after["pan"][1]) / after["zoom"]
                if abs(cx0 - cx1) > 1e-2 or abs(cy0 - cy1) > 1e-2:
                    failures.append(f"the point under the pointer moved: {(cx0, cy0)} to {(cx1, cy1)}")

            # The screen's pixels over the window equal the canvas's grab once frames have settled.
            xdotool(env, "mousemove", "--window", window, str(SIZE[0] + 50), str(SIZE[1] + 50))
            wait_for(lambda: not script.step("dump statistics")["frame_pending"] and
                     not script.step("dump camera")["moving"], timeout=5)
            script.step("wait 100")
            grab = os.path.join(folder, "grab.png")
            script.step(f"canvas-grab {grab}")
            root = os.path.join(folder, "root.png")
            subprocess.run(["import", "-window", "root", root], env=env, check=True, capture_output=True)
            ox, oy = window_origin(env, window)
            crop = os.path.join(folder, "crop.png")
            subprocess.run(["convert", root, "-crop", f"{SIZE[0]}x{SIZE[1]}+{ox}+{oy}", "+repage", crop], check=True)
            compared = subprocess.run(["compare", "-metric", "AE", grab, crop, "null:"], capture_output=True, text=True)
            differing = compared.stderr.strip().split()[0] if compared.stderr.strip() else "?"
            if differing != "0":
                failures.append(f"the screen's crop differs from the grab in {differing} pixels")
        except AssertionError as problem:
            failures.append(str(problem))
        finally:
            script.close()
        if failures:
            session.shot("x11-canvas-failure.png")
            print(f"the screen: {os.path.abspath('x11-canvas-failure.png')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
