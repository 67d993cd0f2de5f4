#!/usr/bin/env bash
# Builds the HTML import's libFuzzer targets (entities, the parser, the page decoder) with clang (ASan and
# UBSan) and runs each for a fixed number of inputs or at most a number of seconds each, seeded with the
# HTML fixtures.
# Usage: scripts/fuzz-html.sh [build-dir] [runs] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build-fuzz}"
runs="${2:-20000}"
seconds="${3:-180}"
mkdir -p "$out"

flags=(-std=c++20 -O1 -g -Isrc -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -fno-omit-frame-pointer)
common=(src/design-core/html/entities.cpp src/design-core/css/value.cpp src/design-core/css/quote.cpp
        src/design-core/base/check.cpp)
clang++ "${flags[@]}" tests/design-core/fuzz/entities_fuzz.cpp "${common[@]}" -o "$out/entities-fuzz"
clang++ "${flags[@]}" tests/design-core/fuzz/html_parser_fuzz.cpp "${common[@]}" \
  src/design-core/import/dom.cpp src/design-core/import/html_parser.cpp -o "$out/html-parser-fuzz"
clang++ "${flags[@]}" tests/design-core/fuzz/page_decoder_fuzz.cpp "${common[@]}" src/design-core/html/encoding.cpp \
  -licuuc -o "$out/page-decoder-fuzz"

for target in entities-fuzz html-parser-fuzz page-decoder-fuzz; do
  corpus="$out/corpus-$target"
  mkdir -p "$corpus"
  echo "== $target: $runs inputs, at most $seconds s"
  ASAN_OPTIONS=detect_leaks=1 "$out/$target" -runs="$runs" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -seed=1 -artifact_prefix="$out/" -print_final_stats=0 "$corpus" tests/design-core/data/html 2>&1 | tail -n 3
done

# The TSX reader of the JSX evaluator, over the grammar compiled from node_modules (npm ci), seeded with the
# syntax fixtures and the React components.
tsx="node_modules/tree-sitter-typescript/tsx/src"
clang -O1 -g -w -fsanitize=address,undefined -I"$tsx" -c "$tsx/parser.c" -o "$out/tsx-parser.o"
clang -O1 -g -w -fsanitize=address,undefined -I"$tsx" -c "$tsx/scanner.c" -o "$out/tsx-scanner.o"
clang++ "${flags[@]}" tests/design-core/fuzz/tsx_reader_fuzz.cpp "${common[@]}" src/design-core/jsx/syntax.cpp \
  src/design-core/jsx/entities.cpp \
  src/design-core/jsx/text.cpp "$out/tsx-parser.o" "$out/tsx-scanner.o" $(pkg-config --libs tree-sitter) -licuuc \
  -o "$out/tsx-reader-fuzz"
mkdir -p "$out/corpus-tsx-reader-fuzz"
echo "== tsx-reader-fuzz: $runs inputs, at most $seconds s"
# The reader gives up after about two seconds of parsing an input this short ("parse timed out after"); under
# the sanitizers an input that reaches that bound takes longer, so the harness waits well past it.
ASAN_OPTIONS=detect_leaks=1 "$out/tsx-reader-fuzz" -runs="$runs" -max_total_time="$seconds" -max_len=8192 -timeout=20 -rss_limit_mb=2048 \
  -seed=1 -artifact_prefix="$out/" -print_final_stats=0 "$out/corpus-tsx-reader-fuzz" tests/design-core/jsx/data/syntax \
  tests/design-core/jsx/react 2>&1 | tail -n 3
