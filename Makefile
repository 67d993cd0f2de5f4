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

# The sanitizer runs leave out, each for its reason (README, test section): `x11` (sessions of Xvfb and
# openbox driven from outside the program), `gpu` and `soak` (llvmpipe's compiler under the sanitizer, and
# runs of twenty processes each), `oracle` (the peers' own runs take most of their time; the plain build
# runs them). Valgrind's memcheck run does not exist in a sanitizer build.
SANITIZER_LEFT_OUT := x11|gpu|oracle|soak

# A bound on the process's resident memory (1 GiB), which AddressSanitizer's own allocator and shadow
# memory raise to 1.5 GB: the plain build runs it.
ASAN_LEFT_OUT := ^ClipboardTools\.OutputPastTheImportLimitIsNothing$$

# The libraries, the application and their unit, window and fuzz tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, with leak detection; the leaks system libraries keep until exit are listed
# in tests/sanitizers/leaks.supp.
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOLVIK_SANITIZE=ON -DOLVIK_APP=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/leaks.supp \
		ctest --output-on-failure -j $(JOBS) -L 'unit|fuzz|ui|app' -LE '$(SANITIZER_LEFT_OUT)' \
		-E '$(ASAN_LEFT_OUT)'
	@FUZZ_JOBS=$(JOBS) scripts/fuzz-html.sh $(ASAN_BUILD)/fuzz 100000 120 $(ASAN_BUILD)
	@scripts/fuzz-design-file.sh $(ASAN_BUILD)/fuzz 30
	@scripts/fuzz-inputs.sh $(ASAN_BUILD)/fuzz 30

# The tests that start threads, under ThreadSanitizer: the libraries' (the document's save copies read on
# workers while the UI thread edits, the user-agent styles any thread may build first, the shader store and
# its worker, the MCP server's I/O and worker threads, its client and bridge, the effect filters' threads
# and the text system's caches) and the application's (the MCP host crossing to the UI thread, the HTTP
# client's workers, sign-in and its listener, the account, saving and the save queue, the cloud's
# transfers, the editor's picture jobs, the shaders thread, the task system's channels and mutex, and the
# canvas drawing shaders). Only those test files are built (OLVIK_TEST_FILTER), and the application's
# library beside them.
nothing :=
space := $(nothing) $(nothing)
alternatives = $(subst $(space),|,$(strip $(1)))
TSAN_TEST_FILES := _threads_test shader_store_test /tests/design-mcp/ /tests/app/effects/filters/ /tests/app/text/ \
	/tests/app/mcp_host/(start|channel|route)_test /tests/app/(net|sign_in|account|save_job|save|async)_test \
	/tests/app/cloud_[a-z]+_test /tests/app/editor/image_jobs_test /tests/app/shaders_worker_test \
	/tests/app/ui/canvas_shaders_test
TSAN_TESTS := DocumentThreads UaStyleThreads ShaderStoreThreads \
	HttpServer ThreadPool LineReader LineWriter BridgeTest McpClient McpClientLimits StdioBridgePort SocketOwner HandlerRun \
	Filters EffectStage TextSystem ShapeCache TextSystemBounds \
	AgentCommands Start Crossing DocumentBlock DocumentIds Route Save Net NetReasonPhrase \
	SignInExchange SignInListener SignInTest SignInWithoutService AccountAddress AccountTest DocumentFromParsed SaveJob \
	SaveRoad CloudAge CloudApi CloudApiLong CloudIndex CloudSync ImageJobs ShaderWorker \
	AsyncMutexTest ChannelTest OneshotTest TaskTest CanvasShadersTest
test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOLVIK_TSAN=ON -DOLVIK_BENCH=OFF \
		-DOLVIK_APP=ON -DOLVIK_TEST_FILTER='$(call alternatives,$(TSAN_TEST_FILES))' >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target design-core-tests images-tests design-mcp-tests \
		app-filters-tests app-text-tests app-tests app-ui-tests
	@cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen \
		TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/sanitizers/tsan.supp" \
		ctest --output-on-failure -j $(JOBS) -R '^($(call alternatives,$(TSAN_TESTS)))\.'

bench: build
	@for b in $(BUILD)/bench/bench-*; do echo "== $$b"; $$b; done

# `make run ARGS="--render page.html out.png --boxes boxes.json"` passes its arguments on.
run: build
	@$(BUILD)/olvik $(ARGS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
