"""The family name of each font file (face 0) by fontTools (Debian fonttools): the first record with
name ID 16 whose text decodes, when not empty, else the first with name ID 1. Decodable are records of
platforms 0 and 3 (UTF-16BE) and of platform 1 with encoding 0 (Mac Roman).

Usage: font_names.py < files.json; prints a JSON list of names (null where there is none).
"""
import json
import sys

from fontTools.ttLib import TTFont


def decoded(record):
    if record.platformID in (0, 3):
        try:
            return record.string.decode("utf_16_be")
        except UnicodeDecodeError:
            return None
    if record.platformID == 1 and record.platEncID == 0:
        return record.string.decode("mac_roman")
    return None


def family(path):
    font = TTFont(path, fontNumber=0, lazy=True)
    if "name" not in font:
        return None
    for name_id in (16, 1):
        for record in font["name"].names:
            if record.nameID != name_id:
                continue
            text = decoded(record)
            if text is not None:
                if text:
                    return text
                break
    return None


print(json.dumps([family(path) for path in json.load(sys.stdin)]))
