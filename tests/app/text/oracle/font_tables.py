"""Line gap and x-height per em of font faces, by fontTools' reading of their tables.

Usage: font_tables.py FIXTURES_DIR < faces.json
faces.json is a JSON list of [path, index]. Before answering, builds two fixtures in FIXTURES_DIR with
fontTools and adds their faces to the list: two.ttc (a collection of Liberation Sans and Liberation
Serif) and os2v1.ttf (Liberation Sans with an OS/2 table of version 1). Prints a JSON list of
{path, index, line_gap, x_height}.
"""
import json
import os
import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTCollection, TTFont

LIBERATION = "/usr/share/fonts/truetype/liberation2/"


def build_fixtures(folder):
    sans = TTFont(LIBERATION + "LiberationSans-Regular.ttf")
    serif = TTFont(LIBERATION + "LiberationSerif-Regular.ttf")
    collection = TTCollection()
    collection.fonts = [sans, serif]
    two = os.path.join(folder, "two.ttc")
    collection.save(two)
    v1 = TTFont(LIBERATION + "LiberationSans-Regular.ttf")
    v1["OS/2"].version = 1
    os2v1 = os.path.join(folder, "os2v1.ttf")
    v1.save(os2v1)
    return [[two, 0], [two, 1], [os2v1, 0]]


def metrics(path, index):
    font = TTFont(path, fontNumber=index, lazy=True)
    upem = font["head"].unitsPerEm
    os2 = font["OS/2"] if "OS/2" in font else None
    os2_length = font.reader.tables["OS/2"].length if os2 is not None else 0
    hhea = font["hhea"] if "hhea" in font else None

    x_height = None
    if os2 is not None and os2.version >= 2 and os2_length >= 88 and os2.sxHeight >= 1:
        x_height = os2.sxHeight
    else:
        glyph = (font.getBestCmap() or {}).get(0x78)
        if glyph is not None:
            glyphs = font.getGlyphSet()
            pen = BoundsPen(glyphs)
            glyphs[glyph].draw(pen)
            if pen.bounds is not None:
                x_height = pen.bounds[3]

    if os2 is not None and os2.version >= 4 and os2_length >= 64 and os2.fsSelection & (1 << 7):
        gap = os2.sTypoLineGap
    elif hhea is not None and ((hhea.ascent != 0 and hhea.descent != 0) or os2 is None):
        gap = hhea.lineGap
    elif os2 is not None and (os2.usWinAscent != 0 or os2.usWinDescent != 0):
        gap = os2.sTypoLineGap
    else:
        gap = 0
    return {
        "path": path,
        "index": index,
        "line_gap": 0 if gap < 1 else gap / upem,
        "x_height": 0.5 if x_height is None else x_height / upem,
        "outline": not (os2 is not None and os2.version >= 2 and os2_length >= 88 and os2.sxHeight >= 1),
        "upem": upem,
    }


def main():
    faces = json.load(sys.stdin) + build_fixtures(sys.argv[1])
    print(json.dumps([metrics(path, index) for path, index in faces]))


main()
