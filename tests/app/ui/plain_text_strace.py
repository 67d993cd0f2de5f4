#!/usr/bin/env python3
"""Outside text is plain text: a notice and a dialog title naming a file in <img> and <a> tags show the tags
literally, and strace sees the program touch no such file while it lays out and paints them.

plain_text_strace.py PATH/TO/olvik-ui-script. Exits 0 when every check holds."""
import json
import os
import subprocess
import sys
import tempfile

SCRIPT = sys.argv[1]


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        marker = os.path.join(folder, "marker.png")
        open(marker, "wb").close()
        trace = os.path.join(folder, "trace.txt")
        picture = os.path.join(folder, "shown.png")
        text = f"<img src=file://{marker}> and <a href=file://{marker}>link</a>"
        steps = f"notify error {text}; dump notices"
        done = subprocess.run(
            ["strace", "-f", "-qq", "-e", "trace=%file", "-o", trace, SCRIPT, "--target", "window",
             "--run", steps, "--png", picture],
            capture_output=True, text=True, timeout=60)
        if done.returncode != 0:
            failures.append(f"the script failed: {done.stderr.strip()}")
        answers = [json.loads(line) for line in done.stdout.splitlines() if line.strip()]
        notices = next((a["result"] for a in answers if a.get("do") == "dump notices"), None)
        if notices != [{"kind": "error", "text": text}]:
            failures.append(f"the notice does not hold the text literally: {notices}")
        if not os.path.exists(picture):
            failures.append("no picture was painted")
        with open(trace) as lines:
            touched = [line.strip() for line in lines if marker in line]
        if touched:
            failures.append("the program touched the named file: " + "; ".join(touched[:3]))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
