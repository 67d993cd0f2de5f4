#!/usr/bin/env python3
"""The decoders' benchmark peer. `make DIR` writes the benchmark's pictures; `time FILE N [W H]` prints the
mean seconds of N runs of Image.open(FILE).convert('RGBA') (and .resize((W, H), BILINEAR))."""
import os
import sys
import time

from PIL import Image


def make(folder):
    os.makedirs(folder, exist_ok=True)
    def picture(width, height, mode):
        base = Image.radial_gradient("L").resize((width, height))
        noise = Image.effect_noise((width, height), 40)
        bands = [base, noise, Image.linear_gradient("L").resize((width, height))]
        if mode == "RGBA":
            bands.append(Image.linear_gradient("L").rotate(90).resize((width, height)))
        return Image.merge(mode, bands)
    picture(4000, 3000, "RGB").save(os.path.join(folder, "12mp.jpg"), quality=90)
    picture(3840, 2160, "RGBA").save(os.path.join(folder, "4k-alpha.png"))
    picture(2000, 2000, "RGB").save(os.path.join(folder, "2000.webp"), quality=80)
    Image.new("RGB", (20000, 5000), (40, 90, 160)).save(os.path.join(folder, "20000x5000.png"))


def timed(path, runs, size=None):
    start = time.perf_counter()
    for _ in range(runs):
        image = Image.open(path).convert("RGBA")
        if size:
            image = image.resize(size, Image.BILINEAR)
    print((time.perf_counter() - start) / runs)


if sys.argv[1] == "make":
    make(sys.argv[2])
else:
    timed(sys.argv[2], int(sys.argv[3]), (int(sys.argv[4]), int(sys.argv[5])) if len(sys.argv) > 5 else None)
