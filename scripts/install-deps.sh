#!/usr/bin/env bash
# Installs the Debian packages and pinned npm packages that the build and the tests need.
# Idempotent: asks apt only when a package is missing, npm only when node_modules is out of date.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev
  libicu-dev
  libmozjs-102-dev
  libharfbuzz-dev libfreetype-dev libfontconfig-dev libfribidi-dev
  qt6-base-dev qt6-svg-dev qt6-wayland qt6-image-formats-plugins qcoro-qt6-dev libxcb1-dev
  libboost-dev libcurl4-openssl-dev libsodium-dev libargon2-dev zlib1g-dev
  libsecret-1-dev gnome-keyring dbus
  json-schema-test-suite curl
  python3-pycryptodome python3-argon2 argon2 libsecret-tools python3-secretstorage dbus-daemon trash-cli
  libpng-dev libjpeg62-turbo-dev libwebp-dev libgif-dev libtiff-dev libopenexr-dev libqoi-dev libstb-dev
  librsvg2-dev
  libpango1.0-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libgbm-dev
  libtree-sitter-dev libpcre2-dev
  fonts-dejavu-core fonts-liberation2 fonts-inter fonts-noto-core fonts-noto-color-emoji fonts-urw-base35
  fonts-crosextra-carlito fonts-crosextra-caladea fonttools
  libharfbuzz-bin
  xvfb xauth xdotool imagemagick openbox x11-utils xclip wl-clipboard strace wmctrl x11-xkb-utils valgrind
  ibus ibus-m17n
  chromium
  clang lld
  python3 curl
  python3-pil python3-dbus python3-gi python3-pyatspi at-spi2-core dbus gir1.2-gtk-3.0
  pngcheck librsvg2-bin python3-cairo
  webp icc-profiles-free
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The machine may carry its own Node.js build with npm inside; Debian's are needed only without one.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The font oracles need faces that the machine's fonts must not change for everyone else, unpacked (not
# installed) into the test fonts folder: the variable Inter of Debian's fonts-inter-variable and the CJK
# face of fonts-wqy-microhei.
test_fonts="${HOME}/.cache/olvik/test-fonts"
unpack_font() {  # package, path inside it
  [ -f "$test_fonts/$(basename "$2")" ] && return 0
  work="$(mktemp -d)"
  (cd "$work" && apt-get download "$1" >/dev/null && dpkg -x "$1"_*.deb unpacked) &&
    mkdir -p "$test_fonts" && cp "$work/unpacked$2" "$test_fonts"/
  rm -rf "$work"
}
unpack_font fonts-inter-variable /usr/share/fonts/truetype/inter-vf/Inter.var.ttf
unpack_font fonts-wqy-microhei /usr/share/fonts/truetype/wqy/wqy-microhei.ttc

if [ -f package-lock.json ]; then
  stamp=node_modules/.olvik-lock
  if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
    npm ci --no-audit --no-fund --loglevel=error
    cp package-lock.json "$stamp"
  fi
fi
