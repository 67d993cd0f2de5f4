#!/usr/bin/env python3
"""Composites premultiplied RGBA pixel pairs with cairo's blend operators (pixman underneath): reads
{"mode": NAME, "pairs": [[source RGBA], [backdrop RGBA]], ...} as JSON on stdin, paints each source pixel over
its backdrop pixel with the operator, and prints the premultiplied RGBA results as JSON."""
import json
import sys

import cairo

OPERATORS = {
    "multiply": cairo.OPERATOR_MULTIPLY, "screen": cairo.OPERATOR_SCREEN, "overlay": cairo.OPERATOR_OVERLAY,
    "darken": cairo.OPERATOR_DARKEN, "lighten": cairo.OPERATOR_LIGHTEN, "color-dodge": cairo.OPERATOR_COLOR_DODGE,
    "color-burn": cairo.OPERATOR_COLOR_BURN, "hard-light": cairo.OPERATOR_HARD_LIGHT,
    "soft-light": cairo.OPERATOR_SOFT_LIGHT, "difference": cairo.OPERATOR_DIFFERENCE,
    "exclusion": cairo.OPERATOR_EXCLUSION, "hue": cairo.OPERATOR_HSL_HUE,
    "saturation": cairo.OPERATOR_HSL_SATURATION, "color": cairo.OPERATOR_HSL_COLOR,
    "luminosity": cairo.OPERATOR_HSL_LUMINOSITY,
}


def surface(rgba):
    r, g, b, a = rgba
    data = bytearray([b, g, r, a])  # ARGB32, little-endian
    return cairo.ImageSurface.create_for_data(data, cairo.FORMAT_ARGB32, 1, 1, 4), data


request = json.load(sys.stdin)
out = []
for source, backdrop in request["pairs"]:
    target, data = surface(backdrop)
    src, _ = surface(source)
    context = cairo.Context(target)
    context.set_operator(OPERATORS[request["mode"]])
    context.set_source_surface(src, 0, 0)
    context.paint()
    target.flush()
    out.append([data[2], data[1], data[0], data[3]])
print(json.dumps(out))
