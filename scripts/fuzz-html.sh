#!/usr/bin/env bash
# Builds the HTML import's libFuzzer targets (entities, the parser, the page decoder), the TSX reader's and
# the JSX evaluator's with clang (ASan and UBSan) and runs each for a fixed number of inputs or at most a
# number of seconds each, seeded with the HTML, TSX and JSX fixtures.
# The evaluator needs all of design-core (the Tailwind host on SpiderMonkey, the TSX grammar, the embedded
# lucide icons and shaders): its sources, options and generated files come from a configured CMake build
# whose design-core target is built (the fourth argument, `build` unless given; scripts/fuzz-objects.py),
# compiled again with clang into the fuzz folder; FUZZ_JOBS compiles at once (6 unless given).
# Usage: scripts/fuzz-html.sh [fuzz-dir] [runs] [seconds] [cmake-build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build-fuzz}"
runs="${2:-20000}"
seconds="${3:-180}"
cmake_build="${4:-build}"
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

# The JSX evaluator: TSX text evaluated and rendered to a page as a pasted snippet is, seeded with the
# expression seeds, the React components and the snippets.
objects=$(nice python3 scripts/fuzz-objects.py "$cmake_build" "$out" "${FUZZ_JOBS:-6}" \
  design-core box-layout shaders tsx-grammar -- -O1 -g -fsanitize=fuzzer-no-link,address,undefined \
  -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
mapfile -t objects <<<"$objects"
clang++ "${flags[@]}" tests/design-core/fuzz/jsx_eval_fuzz.cpp "${objects[@]}" \
  $(pkg-config --libs mozjs-102 icu-uc icu-i18n tree-sitter libpcre2-8) -pthread -o "$out/jsx-eval-fuzz"
mkdir -p "$out/corpus-jsx-eval-fuzz"
echo "== jsx-eval-fuzz: $runs inputs, at most $seconds s"
# An input that spends the evaluator's step budget runs for about 17 s under the sanitizers on a quiet machine
# and stops at its 30 s time limit on a loaded one, so the harness waits well past that.
ASAN_OPTIONS=detect_leaks=1 "$out/jsx-eval-fuzz" -runs="$runs" -max_total_time="$seconds" -max_len=8192 -timeout=60 \
  -rss_limit_mb=2048 -seed=1 -artifact_prefix="$out/" -print_final_stats=0 "$out/corpus-jsx-eval-fuzz" \
  tests/design-core/fuzz/jsx-seeds tests/design-core/jsx/react tests/design-core/jsx/data/snippets 2>&1 | tail -n 3
