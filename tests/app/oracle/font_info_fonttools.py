#!/usr/bin/env python3
"""The faces that get_font_family_info reports against what fontTools reads from the same font files:
full name (name ID 4), PostScript name (ID 6), OS/2 weight class and italic bit, and the variation axes
(tag, minimum, default, maximum). Usage: font_info_fonttools.py REPORT_JSON; prints each mismatch."""

import json
import sys

from fontTools.ttLib import TTFont


def expected(path, index):
    font = TTFont(path, fontNumber=index, lazy=True)
    names = font["name"]
    os2 = font["OS/2"] if "OS/2" in font else None
    axes = []
    if "fvar" in font:
        axes = [[a.axisTag, a.minValue, a.defaultValue, a.maxValue] for a in font["fvar"].axes]
    return {
        "full_name": names.getDebugName(4),
        "postscript_name": names.getDebugName(6),
        "weight": os2.usWeightClass if os2 else None,
        "italic": bool(os2.fsSelection & 1) if os2 else None,
        "axes": axes,
    }


def main():
    with open(sys.argv[1]) as f:
        report = json.load(f)
    faces = mismatches = 0
    for family in report["families"]:
        for face in family["faces"]:
            if face["source"] != "installed":
                continue
            faces += 1
            want = expected(face["file"], face["index"])
            got = dict(face)
            got["axes"] = [[a["tag"], a["min"], a["default"], a["max"]] for a in face["axes"]]
            for key, value in want.items():
                if value is None:
                    continue
                ours = got[key]
                same = (all(x[0] == y[0] and all(abs(p - q) < 1e-3 for p, q in zip(x[1:], y[1:]))
                            for x, y in zip(ours, value)) and len(ours) == len(value)) if key == "axes" else ours == value
                if not same:
                    mismatches += 1
                    print(f"{face['file']}#{face['index']} {key}: ours {ours!r}, fontTools {value!r}")
    print(f"{faces} faces, {mismatches} mismatches")
    return 1 if mismatches or faces == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
