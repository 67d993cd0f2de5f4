#!/usr/bin/env python3
"""Writes the decoders' oracle corpus into a folder: each picture made with Pillow (or byte by byte where
Pillow has no writer), beside it NAME.rgba with Pillow's `convert('RGBA')` bytes and a line of
"NAME WIDTH HEIGHT" in manifest.txt. Pictures with an EXIF orientation are compared upright, as Pillow's
ImageOps.exif_transpose turns them (its TIFF reader turns TIFF files on loading), except WebP, which
Chromium shows as stored."""
import io
import os
import random
import struct
import subprocess
import sys
import zlib

from PIL import Image, ImageOps

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
random.seed(7)
manifest = []


def gradient(mode, size=(37, 23)):
    image = Image.new("RGBA", size)
    image.putdata([(x * 7 % 256, y * 11 % 256, (x * y) % 256, (x * 5 + y * 9) % 256)
                   for y in range(size[1]) for x in range(size[0])])
    return image.convert(mode) if mode != "RGBA" else image


def keep(name, data, upright=False):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
    reference = Image.open(io.BytesIO(data))
    reference.load()
    if upright:
        reference = ImageOps.exif_transpose(reference)
    rgba = reference.convert("RGBA")
    with open(os.path.join(out, name + ".rgba"), "wb") as f:
        f.write(rgba.tobytes())
    manifest.append("%s %d %d" % (name, rgba.width, rgba.height))


def saved(image, fmt, **options):
    buffer = io.BytesIO()
    image.save(buffer, fmt, **options)
    return buffer.getvalue()


keep("rgb.png", saved(gradient("RGB"), "PNG"))
keep("rgba.png", saved(gradient("RGBA"), "PNG"))
keep("grey.png", saved(gradient("L"), "PNG"))
keep("grey-alpha.png", saved(gradient("LA"), "PNG"))
palette = gradient("RGB").convert("P", palette=Image.ADAPTIVE, colors=16)
keep("palette-trns.png", saved(palette, "PNG", transparency=3))
keep("bits1.png", saved(gradient("L").convert("1"), "PNG"))

def adam7_png(image):
    """An interlaced PNG (PNG §8.2), byte by byte: Pillow writes none."""
    width, height = image.size
    pixels = image.tobytes()
    channels = {"RGB": 3, "RGBA": 4}[image.mode]
    colour_type = {"RGB": 2, "RGBA": 6}[image.mode]
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    raw = bytearray()
    for x0, y0, dx, dy in passes:
        for y in range(y0, height, dy):
            row = bytearray()
            for x in range(x0, width, dx):
                row += pixels[(y * width + x) * channels:(y * width + x + 1) * channels]
            if row:
                raw += b"\0" + row

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 1)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw)))
            + chunk(b"IEND", b""))


keep("interlaced.png", adam7_png(gradient("RGB")))
keep("interlaced-rgba.png", adam7_png(gradient("RGBA", (5, 3))))


keep("baseline.jpg", saved(gradient("RGB"), "JPEG", quality=90))
keep("progressive.jpg", saved(gradient("RGB"), "JPEG", quality=80, progressive=True))
keep("grey.jpg", saved(gradient("L"), "JPEG"))
keep("cmyk.jpg", saved(gradient("RGB").convert("CMYK"), "JPEG"))
keep("subsampled.jpg", saved(gradient("RGB", (33, 17)), "JPEG", subsampling=2))

frames = [gradient("RGB").convert("P", palette=Image.ADAPTIVE, colors=32), Image.new("P", (37, 23), 5)]
keep("animated.gif", saved(frames[0], "GIF", save_all=True, append_images=frames[1:], duration=40, loop=0))
keep("transparent.gif", saved(palette, "GIF", transparency=2))

keep("lossy.webp", saved(gradient("RGB"), "WEBP", quality=70))
keep("lossless.webp", saved(gradient("RGBA"), "WEBP", lossless=True))
keep("alpha.webp", saved(gradient("RGBA"), "WEBP", quality=60))

keep("lzw.tiff", saved(gradient("RGB"), "TIFF", compression="tiff_lzw"))
keep("rgba.tiff", saved(gradient("RGBA"), "TIFF"))
keep("grey.tiff", saved(gradient("L"), "TIFF", compression="tiff_adobe_deflate"))

keep("rgb24.bmp", saved(gradient("RGB"), "BMP"))
keep("palette8.bmp", saved(palette, "BMP"))
keep("rgba32.bmp", saved(gradient("RGBA"), "BMP"))

keep("png-entries.ico", saved(gradient("RGBA", (32, 32)), "ICO", sizes=[(16, 16), (32, 32)]))
keep("bmp-entries.ico", saved(gradient("RGBA", (32, 32)), "ICO", sizes=[(16, 16), (32, 32)], bitmap_format="bmp"))

keep("p4.pbm", saved(gradient("L").convert("1"), "PPM"))
keep("p5.pgm", saved(gradient("L"), "PPM"))
keep("p6.ppm", saved(gradient("RGB"), "PPM"))
keep("p1.pbm", b"P1\n# plain\n4 2\n1 0 1 0\n0 1 0 1\n")
keep("p2.pgm", b"P2\n3 2\n200\n0 100 200\n50 150 199\n")
keep("p3.ppm", b"P3\n2 2 255\n255 0 0  0 255 0\n0 0 255  9 9 9\n")

keep("plain.tga", saved(gradient("RGBA"), "TGA"))
keep("rle.tga", saved(gradient("RGB"), "TGA", compression="tga_rle"))


def dds(four_cc, width, height, block_bytes):
    header = struct.pack("<4sIIIIIII44xII4sIIIIIIIII8x", b"DDS ", 124, 0x81007, height, width,
                         ((width + 3) // 4) * block_bytes, 0, 1, 32, 0x4, four_cc, 0, 0, 0, 0, 0, 0x1000, 0, 0, 0)
    blocks = ((width + 3) // 4) * ((height + 3) // 4)
    return header + bytes(random.randrange(256) for _ in range(blocks * block_bytes))


keep("dxt1.dds", dds(b"DXT1", 16, 12, 8))
keep("dxt3.dds", dds(b"DXT3", 16, 12, 16))
keep("dxt5.dds", dds(b"DXT5", 16, 12, 16))

# An animation's first frame, composed on its canvas: the second frame is smaller and offset.
webp_frames = [gradient("RGBA"), Image.new("RGBA", (37, 23), (0, 200, 0, 128))]
keep("animated.webp", saved(webp_frames[0], "WEBP", save_all=True, append_images=webp_frames[1:], duration=50,
                            lossless=True))
keep("animated-lossy.webp", saved(gradient("RGB"), "WEBP", save_all=True, append_images=[gradient("L").convert("RGB")],
                                  duration=50, quality=70))


# Run-length encoded BMP: RLE8 as ImageMagick writes it (it writes no RLE4), RLE4 byte by byte.
def imagemagick_rle8(image):
    source = io.BytesIO()
    image.save(source, "PNG")
    return subprocess.run(["convert", "png:-", "-type", "Palette", "-compress", "RLE", "BMP3:-"],
                          input=source.getvalue(), stdout=subprocess.PIPE, check=True).stdout


keep("rle8.bmp", imagemagick_rle8(gradient("RGB").quantize(40).convert("RGB")))
keep("rle8-wide-runs.bmp", imagemagick_rle8(Image.new("RGB", (300, 5), (10, 20, 30))))


def rle4_bmp(width, rows, colours):
    """A BI_RLE4 bitmap of rows (bottom row first), each a list of (count, two indices) runs and
    ("absolute", indices) stretches of an even count, which is what Pillow's reader decodes exactly."""
    data = bytearray()
    for row in rows:
        for run in row:
            if run[0] == "absolute":
                indices = run[1]
                packed = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, len(indices), 2))
                data += bytes([0, len(indices)]) + packed + (b"\0" if len(packed) % 2 else b"")
            else:
                count, (high, low) = run
                data += bytes([count, (high << 4) | low])
        data += b"\0\0"
    data += b"\0\1"
    palette = b"".join(bytes([b, g, r, 0]) for r, g, b in colours)
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, len(rows), 1, 4, 2, len(data), 2835, 2835, len(colours), 0)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + palette + bytes(data)


rle4_colours = [(i * 17, 255 - i * 13, (i * 71) % 256) for i in range(16)]
keep("rle4.bmp", rle4_bmp(12, [
    [(12, (1, 2))],
    [(5, (3, 3)), ("absolute", [4, 5, 6, 7]), (3, (8, 9))],
    [("absolute", [15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4])],
    [(4, (0, 15)), ("absolute", [1, 2, 3, 4, 5, 6]), (2, (7, 7))],
], rle4_colours))


# The eight EXIF orientations in each format that carries one.
def oriented_picture():
    return gradient("RGB", (29, 13))


for orientation in range(1, 9):
    exif = Image.Exif()
    exif[0x0112] = orientation
    block = exif.tobytes()
    keep("orientation-%d.jpg" % orientation, saved(oriented_picture(), "JPEG", quality=95, exif=block), True)
    keep("orientation-%d.png" % orientation, saved(oriented_picture(), "PNG", exif=block), True)
    # Chromium shows WebP as stored, whatever its EXIF chunk says.
    keep("orientation-%d.webp" % orientation, saved(oriented_picture(), "WEBP", lossless=True, exif=block))
    keep("orientation-%d.tiff" % orientation, saved(oriented_picture(), "TIFF", tiffinfo={274: orientation}))

with open(os.path.join(out, "manifest.txt"), "w") as f:
    f.write("\n".join(manifest) + "\n")
