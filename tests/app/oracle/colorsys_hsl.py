# Python's colorsys on the colours of standard input: a line "hsl H S L" prints the RGB of that HSL
# colour, a line "rgb R G B" the HSL of that RGB colour (hue as a fraction of a turn), each as three
# numbers in shortest round-trip form.
import colorsys
import sys

for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    kind, values = words[0], [float(w) for w in words[1:4]]
    if kind == "hsl":
        h, s, l = values
        out = colorsys.hls_to_rgb(h, l, s)
    else:
        h, l, s = colorsys.rgb_to_hls(*values)
        out = (h, s, l)
    print(" ".join(repr(v) for v in out))
