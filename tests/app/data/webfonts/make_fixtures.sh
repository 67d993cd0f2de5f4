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
# serif.ttf and mono.ttf: printable ASCII and Greek of DejaVu Serif and printable ASCII of DejaVu Sans
#   Mono, renamed "Olvik Serif Sample" and "Olvik Mono Sample" so that no installed family answers for
#   them: two faces whose advances differ, for families split over rules by unicode-range
pyftsubset /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf --unicodes=U+0020-007E,U+0370-03FF \
  --name-IDs='*' --name-languages='*' --output-file=serif.ttf
pyftsubset /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf --unicodes=U+0020-007E \
  --name-IDs='*' --name-languages='*' --output-file=mono.ttf
/usr/bin/python3 - <<'PY'
from fontTools.ttLib import TTFont
for path, family in (("serif.ttf", "Olvik Serif Sample"), ("mono.ttf", "Olvik Mono Sample")):
    font = TTFont(path)
    name = font["name"]
    for record in list(name.names):
        if record.nameID in (1, 3, 4, 6, 16, 17, 21, 22):
            name.removeNames(nameID=record.nameID)
    for platform, encoding, language in ((3, 1, 0x409), (1, 0, 0)):
        name.setName(family, 1, platform, encoding, language)
        name.setName("Regular", 2, platform, encoding, language)
        name.setName(family, 4, platform, encoding, language)
        name.setName(family.replace(" ", "") + "-Regular", 6, platform, encoding, language)
    font.save(path)
PY
