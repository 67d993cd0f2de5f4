# Two entry points for a fresh Debian 12 machine: `make run` and `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)

.PHONY: deps configure build test test-asan test-tsan run bench clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOLVIK_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS) -L 'unit|fuzz'
	@scripts/fuzz-html.sh $(ASAN_BUILD)/fuzz 100000 120
	@scripts/fuzz-design-file.sh $(ASAN_BUILD)/fuzz 30
	@scripts/fuzz-inputs.sh $(ASAN_BUILD)/fuzz 30

# Save copies are read on worker threads while the UI thread edits, any thread may build the user-agent
# styles first, and a shader store's worker answers while the store paints: those tests run under
# ThreadSanitizer.
test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOLVIK_TSAN=ON -DOLVIK_BENCH=OFF >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target design-core-tests images-tests
	@cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -R '^(DocumentThreads|UaStyleThreads|ShaderStoreThreads)\.'

bench: build
	@for b in $(BUILD)/bench/bench-*; do echo "== $$b"; $$b; done

# `make run ARGS="--render page.html out.png --boxes boxes.json"` passes its arguments on.
run: build
	@$(BUILD)/olvik $(ARGS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
