#!/usr/bin/python3
"""Kills `olvik-probe bundle write-loop` with SIGKILL at random moments, ROUNDS times: after each kill the
target must open with the independent reader (tests/design-file/oracle/olvik.py) and hold design A or
design B whole, never a torn or mixed file.

  write_loop_kill.py PROBE ORACLE_SCRIPT [ROUNDS]
"""
import glob
import importlib.util
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

probe, oracle_path = sys.argv[1], sys.argv[2]
rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
spec = importlib.util.spec_from_file_location("olvik_oracle", oracle_path)
oracle = importlib.util.module_from_spec(spec)
spec.loader.exec_module(oracle)

SECRET = b"soak passphrase"
EXPECTED = {
    "A": (b"A" * 200000, b"\x89PNG\r\n\x1a\n" + b"A" * 50000),
    "B": (b"B" * 300000, b"\x89PNG\r\n\x1a\n" + b"B" * 70000),
}
random.seed(20261218)
folder = tempfile.mkdtemp(prefix="olvik-soak-")
target = os.path.join(folder, "design.olvik")
seen = {"A": 0, "B": 0}
most_left = 0
for round_ in range(rounds):
    before = os.stat(target).st_mtime_ns if os.path.exists(target) else None
    loop = subprocess.Popen([probe, "bundle", "write-loop", target, "--cost", "8,1,1"], stdin=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    loop.stdin.write(SECRET)
    loop.stdin.close()
    # Once the loop has replaced the file at least once, kill it at a random moment of its next writes.
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if os.path.exists(target) and os.stat(target).st_mtime_ns != before:
            break
        time.sleep(0.001)
    time.sleep(random.uniform(0, 0.02))
    loop.send_signal(signal.SIGKILL)
    loop.wait()
    try:
        entries = oracle.open_file(target, SECRET)
    except oracle.Damaged as failure:
        sys.exit("round %d: the target does not open: %s" % (round_, failure))
    pages = entries.get("pages.json")
    name = pages.decode()[2] if pages else "?"
    html, picture = EXPECTED.get(name, (None, None))
    if entries.get("document.html") != html or entries.get("assets/picture.png") != picture:
        sys.exit("round %d: the target holds neither A nor B whole (pages %r)" % (round_, pages))
    seen[name] += 1
    # The temporary files that killed saves leave behind go with the next process's first save there, so
    # they never pile up: only the last few killed loops' own can be there.
    leftovers = glob.glob(os.path.join(folder, ".olvik-save-*.tmp"))
    most_left = max(most_left, len(leftovers))
    if len(leftovers) > 5:
        sys.exit("round %d: %d temporary files of killed saves pile up" % (round_, len(leftovers)))
print("%d kills: A whole %d times, B whole %d times, at most %d temporary files left at once"
      % (rounds, seen["A"], seen["B"], most_left))
for leftover in glob.glob(os.path.join(folder, "*")) + glob.glob(os.path.join(folder, ".*")):
    os.unlink(leftover)
os.rmdir(folder)
