#!/usr/bin/env bash
# Builds the libFuzzer targets of MCP requests and tool arguments and of pictures (every raster format
# and SVG) with clang (ASan and UBSan) and runs each for a while, seeded from tests/.
# Usage: scripts/fuzz-inputs.sh [build-dir] [seconds-each]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build-fuzz}"
seconds="${2:-60}"
mkdir -p "$out"

flags=(-std=c++20 -O1 -g -Isrc -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -fno-omit-frame-pointer)
clang++ "${flags[@]}" tests/design-mcp/fuzz/request_fuzz.cpp src/design-mcp/protocol.cpp src/design-mcp/handler.cpp \
  src/design-mcp/json_schema.cpp src/design-mcp/tools.cpp src/design-mcp/tools_core.cpp src/design-mcp/tools_extra.cpp \
  src/design-mcp/result.cpp -o "$out/mcp-request-fuzz"
clang++ "${flags[@]}" tests/images/fuzz/decode_fuzz.cpp src/images/decode.cpp src/images/format.cpp src/images/pnm.cpp \
  src/images/orientation.cpp src/images/raster.cpp src/images/render_image.cpp src/images/small_formats.cpp \
  src/images/svg.cpp src/images/tiff_memory.cpp src/app/text/svg_fonts.cpp src/design-core/base/check.cpp \
  $(pkg-config --cflags --libs libpng libjpeg libwebp libwebpdemux libtiff-4 OpenEXR librsvg-2.0 cairo pangocairo pangofc fontconfig) \
  -lgif -o "$out/images-decode-fuzz"

run() {
  local target=$1 seeds=$2 max_len=$3
  local corpus="$out/corpus-$target"
  mkdir -p "$corpus"
  echo "== $target: $seconds s"
  ASAN_OPTIONS=detect_leaks=1 "$out/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=40 \
    -rss_limit_mb=2048 -seed=1 -artifact_prefix="$out/" -print_final_stats=0 "$corpus" "$seeds" 2>&1 | tail -n 3
}
run mcp-request-fuzz tests/design-mcp/fuzz/seeds 8192
run images-decode-fuzz tests/images/fuzz/seeds 16384
