#!/usr/bin/env bash
# Builds the .olvik opening's libFuzzer target with clang (ASan and UBSan) and runs it, seeded with a few
# raw DEFLATE plaintexts and sealed files. Usage: scripts/fuzz-design-file.sh [build-dir] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build-fuzz}"
seconds="${2:-60}"
mkdir -p "$out"

flags=(-std=c++20 -O1 -g -Isrc -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -fno-omit-frame-pointer)
clang++ "${flags[@]}" tests/design-file/fuzz/open_fuzz.cpp src/design-file/*.cpp \
  $(pkg-config --cflags --libs libsodium libargon2 zlib) -o "$out/design-file-open-fuzz"

seeds="$out/seeds-design-file-open"
mkdir -p "$seeds"
/usr/bin/python3 - "$seeds" <<'PY'
import os, struct, sys, zlib
out = sys.argv[1]
def entry(name, data):
    return struct.pack("<H", len(name)) + name + struct.pack("<Q", len(data)) + data
plains = [struct.pack("<I", 0),
          struct.pack("<I", 2) + entry(b"document.html", b"<p>x</p>") + entry(b"view.json", b"{}"),
          struct.pack("<I", 2) + entry(b"a", b"1") + entry(b"a", b"22") + b"tail"]
for i, plain in enumerate(plains):
    z = zlib.compressobj(6, zlib.DEFLATED, -15)
    with open(os.path.join(out, "plain-%d" % i), "wb") as f:
        f.write(b"\0" + z.compress(plain) + z.flush())
header = b"OLVIK\r\n\x1a" + struct.pack("<HBIIB", 1, 1, 8, 1, 1) + bytes(16) + b"\x01" + bytes(24)
with open(os.path.join(out, "file-0"), "wb") as f:
    f.write(b"\1" + header + bytes(40))
PY

corpus="$out/corpus-design-file-open"
mkdir -p "$corpus"
ASAN_OPTIONS=detect_leaks=1 "$out/design-file-open-fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -seed=1 -artifact_prefix="$out/" -print_final_stats=1 "$corpus" "$seeds" 2>&1 | tail -n 12
