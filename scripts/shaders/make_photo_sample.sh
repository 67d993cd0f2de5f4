#!/usr/bin/env bash
# Remakes src/app/shaders/samples/photo.webp, the photograph the shader picker shows in image shaders:
# "seeding" by Clemens Engelhardt (CC0-1.0), as Debian's lomiri-wallpapers-16.04 ships it, cropped to
# 4 : 3 around the front dandelion, scaled to 1500 × 1124, encoded as lossy WebP and given the sRGB ICC
# profile of icc-profiles-free, which makes it the extended (VP8X) container. Needs apt-get and dpkg, and
# the packages webp (cwebp, webpmux) and icc-profiles-free, which scripts/install-deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/../.."

package=lomiri-wallpapers-16.04
version=20.04.0-2
picture=usr/share/backgrounds/seeding_by_Clements_Engelhardt.jpg
picture_sha256=a5634d1ab5e41a3568e92d4a894a500c92b891f9ff734e50bd224d6e185a605f
profile=/usr/share/color/icc/sRGB.icc
out=src/app/shaders/samples/photo.webp

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download "$package=$version" >/dev/null 2>&1)
dpkg -x "$work"/${package}_*.deb "$work/unpacked"
echo "$picture_sha256  $work/unpacked/$picture" | sha256sum --check --quiet

# The licence the package states for the picture must still be CC0.
grep -A2 "^Files: .*seeding_by_Clements_Engelhardt.jpg" "$work/unpacked/usr/share/doc/$package/copyright" |
  grep -q "^License: CC0-1.0" || { echo "the picture's licence is no longer CC0-1.0" >&2; exit 1; }

# The source is 5312 × 2988; 3988 × 2988 is 1500 : 1124 within a pixel. Quality 55 keeps the file near
# 55 KB with the profile.
cwebp -quiet -q 55 -m 6 -metadata none -crop 400 0 3988 2988 -resize 1500 1124 \
  "$work/unpacked/$picture" -o "$work/photo.webp"
webpmux -set icc "$profile" "$work/photo.webp" -o "$work/photo-icc.webp" >/dev/null 2>&1
mv "$work/photo-icc.webp" "$out"
webpinfo -quiet "$out"
echo "$out: $(stat -c %s "$out") bytes"
