#!/usr/bin/env python3
"""Reads a picture file (PNG, JPEG, WebP, ...) with Pillow and prints what the encoder and picture tests
check, as JSON: the format, mode and size, the length of its ICC profile, the SHA-256 of the RGBA pixels
(RGB for JPEG), and for JPEG the quantisation tables, the chroma sampling and the progressive flag."""
import hashlib
import json
import sys

from PIL import Image, JpegImagePlugin

image = Image.open(sys.argv[1])
report = {"format": image.format, "mode": image.mode, "size": list(image.size),
          "icc_profile_bytes": len(image.info.get("icc_profile") or b"")}
if image.format == "JPEG":
    report["quantization"] = {str(k): list(v) for k, v in image.quantization.items()}
    report["sampling"] = JpegImagePlugin.get_sampling(image)
    report["progressive"] = bool(image.info.get("progressive") or image.info.get("progression"))
    report["sha256"] = hashlib.sha256(image.convert("RGB").tobytes()).hexdigest()
else:
    report["sha256"] = hashlib.sha256(image.convert("RGBA").tobytes()).hexdigest()
print(json.dumps(report))
