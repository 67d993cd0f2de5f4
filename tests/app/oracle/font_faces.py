"""The weight and style of the @font-face rule the HTML export writes for every installed font file (face 0
of each .ttf and .otf that Fontconfig lists), against fontTools (Debian fonttools): a "wght" axis gives
"min max" (the axis minimum or default, whichever is lower, and the maximum or default, whichever is
higher), otherwise the OS/2 usWeightClass (400 without an OS/2 table); italic when the OS/2 fsSelection
italic bit is set or the post table's italic angle is not zero.

Usage: font_faces.py OLVIK-PROBE; prints each difference and "N fonts, M differ"; exits 1 when M > 0.
"""
import re
import subprocess
import sys

from fontTools.ttLib import TTFont


def number(value):
    return ("%f" % value).rstrip("0").rstrip(".")


def expected(path):
    font = TTFont(path, fontNumber=0, lazy=True)
    weight = None
    if "fvar" in font:
        for axis in font["fvar"].axes:
            if axis.axisTag == "wght":
                low = min(axis.minValue, axis.defaultValue)
                high = max(axis.maxValue, axis.defaultValue)
                weight = number(low) + " " + number(high)
                break
    os2 = font["OS/2"] if "OS/2" in font else None
    if weight is None:
        weight = str(os2.usWeightClass if os2 is not None else 400)
    italic = bool(os2 is not None and os2.fsSelection & 1) or ("post" in font and font["post"].italicAngle != 0)
    return weight, italic


def ours(probe, path):
    rule = subprocess.run([probe, "font-face", path, "--family", "F"], capture_output=True, text=True).stdout
    found = re.search(r";font-weight:([^;}]*)", rule)
    return (found.group(1) if found else None), ";font-style:italic" in rule


def main():
    probe = sys.argv[1]
    listed = subprocess.run(["fc-list", ":", "file"], capture_output=True, text=True).stdout.splitlines()
    files = sorted({line.split(":")[0] for line in listed if line.split(":")[0].endswith((".ttf", ".otf"))})
    differ = 0
    for path in files:
        want = expected(path)
        got = ours(probe, path)
        if want != got:
            differ += 1
            print("%s: weight %s italic %s, fontTools weight %s italic %s" % (path, got[0], got[1], want[0], want[1]))
    print("%d fonts, %d differ" % (len(files), differ))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
