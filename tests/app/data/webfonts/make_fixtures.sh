#!/bin/sh
# Made once with fontTools (Debian fonttools) from DejaVu Sans; the files are committed beside this.
#   subset.ttf, subset.woff, subset.woff2: printable ASCII of DejaVu Sans in three formats (family
#     "DejaVu Sans", name ID 1 only)
#   typographic.ttf: the same glyphs with name ID 16 "Olvik Typographic" and ID 1 "Olvik Typographic Book"
#   greek.ttf: the Greek and Coptic block of DejaVu Sans, the other file of a family split by unicode-range
set -e
cd "$(dirname "$0")"
src=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
for flavor in ttf woff woff2; do
  opt=""
  [ "$flavor" = ttf ] || opt="--flavor=$flavor"
  pyftsubset "$src" --unicodes=U+0020-007E --name-IDs='*' --name-languages='*' $opt --output-file="subset.$flavor"
done
pyftsubset "$src" --unicodes=U+0370-03FF --name-IDs='*' --name-languages='*' --output-file=greek.ttf
/usr/bin/python3 - <<'PY'
from fontTools.ttLib import TTFont
font = TTFont("subset.ttf")
name = font["name"]
name.setName("Olvik Typographic Book", 1, 3, 1, 0x409)
name.setName("Olvik Typographic Book", 1, 1, 0, 0)
name.setName("Olvik Typographic", 16, 3, 1, 0x409)
font.save("typographic.ttf")
PY
