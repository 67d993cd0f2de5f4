#!/usr/bin/env bash
# Prints the digest of every layout the box-layout checks make: the oracle's fixtures and random trees
# and the benchmark trees after a full layout and after a one-leaf relayout. Two builds whose outputs are
# equal lay every one of those trees out the same to the bit.
#   scripts/layout-digests.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
data=tests/box-layout/data
"$build"/tests/box-layout/box-layout-oracle --digest "$data"/block --random 3000 --seed 1
"$build"/tests/box-layout/box-layout-oracle --digest "$data"/flex --random-flex 3000 --seed 1
"$build"/tests/box-layout/box-layout-oracle --digest "$data"/grid --random-grid 3000 --seed 1
for bench in box_layout_block box_layout_flex box_layout_grid; do
  OLVIK_LAYOUT_DIGEST=1 "$build"/bench/bench-$bench --benchmark_filter='Layout|layout' \
    --benchmark_min_time=0.001 2>&1 >/dev/null | grep '^digest' | uniq  # a benchmark reruns as its count settles
done
