// SpiderMonkey behind the engine run. The engine's headers must never see DEBUG defined: the packaged
// library is a release build, and a debug-mode header layout would not match it.
#ifdef DEBUG
#error "js_engine.cpp must be built without DEBUG: the packaged SpiderMonkey is a release build"
#endif

#include "design-core/tailwind/js_engine.h"

#include "design-core/tailwind/compile_thread.h"

#include <jsapi.h>
#include <js/Array.h>
#include <js/CallAndConstruct.h>
#include <js/CompilationAndEvaluation.h>
#include <js/ContextOptions.h>
#include <js/ErrorReport.h>
#include <js/experimental/JSStencil.h>
#include <js/Exception.h>
#include <js/GCVector.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/Promise.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <js/String.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace design_core::tailwind::engine {
namespace {

// The GC heap cap. The engine thrashes near it, so the memory stop lies well below.
constexpr uint32_t k_heap_cap = 1u << 30;
// Below the compile thread's 64 MiB stack, so that endless recursion ends as an exception.
constexpr std::size_t k_stack_quota = 60u << 20;
// The parent runtime's thread has the default stack; it only parses the embedded builds.
constexpr std::size_t k_parent_stack_quota = 1u << 20;
constexpr auto k_watch_interval = std::chrono::milliseconds(100);

// ---- Process-wide engine state: initialised once, shut down at exit when no run is live ----

std::once_flag g_init_once;
bool g_init_ok = false;
std::mutex g_context_mutex;  // guards context creation, the count of live runs and the parent runtime
int g_live_runs = 0;
bool g_shut_down = false;

JS::Stencil* parse_to_stencil(JSContext* cx, const Script& script, std::string& error);

// The parent of every run's runtime. It alone sets up the engine's self-hosted library, which the runs then
// share instead of each building it anew, and it parses the shared scripts, whose stencils must belong to
// the runtime that outlives every run. It runs no script: its global only gives parse errors a realm.
// Its context lives on a thread of its own (a context belongs to the thread that made it) until exit.
class ParentRuntime {
public:
    // Starts the thread and waits for its context; null when the engine could not make one.
    static ParentRuntime* start() {
        auto* parent = new ParentRuntime;
        std::unique_lock lock(parent->mutex_);
        parent->wake_.wait(lock, [parent] { return parent->state_ != State::starting; });
        if (parent->state_ == State::failed) {
            lock.unlock();
            parent->thread_.join();
            delete parent;
            return nullptr;
        }
        return parent;
    }

    JSRuntime* runtime() const { return runtime_; }

    // Parses `script` on the parent's thread: the stencil with one reference, or null and `error`.
    JS::Stencil* parse(const Script& script, std::string& error) {
        std::unique_lock lock(mutex_);
        request_ = &script;
        wake_.notify_all();
        wake_.wait(lock, [this] { return request_ == nullptr; });
        error = std::move(error_);
        return parsed_;
    }

    // Ends the context on its thread. Only once no run lives.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            state_ = State::stopping;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    enum class State { starting, running, failed, stopping };

    ParentRuntime() : thread_([this] { serve(); }) {}

    void serve() {
        JSContext* cx = JS_NewContext(JS::DefaultHeapMaxBytes);
        bool ok = cx && JS::InitSelfHostedCode(cx);
        if (ok) JS_SetNativeStackQuota(cx, k_parent_stack_quota);
        static const JSClass parse_global_class = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps,
                                                   nullptr, nullptr, nullptr};
        JS::RealmOptions options;
        std::optional<JS::RootedObject> global;
        if (ok) {
            global.emplace(cx, JS_NewGlobalObject(cx, &parse_global_class, nullptr, JS::DontFireOnNewGlobalHook,
                                                  options));
            ok = *global != nullptr;
        }
        {
            std::unique_lock lock(mutex_);
            runtime_ = ok ? JS_GetRuntime(cx) : nullptr;
            state_ = ok ? State::running : State::failed;
            wake_.notify_all();
            while (ok) {
                wake_.wait(lock, [this] { return state_ == State::stopping || request_ != nullptr; });
                if (state_ == State::stopping) break;
                JSAutoRealm realm(cx, *global);
                parsed_ = parse_to_stencil(cx, *request_, error_);
                request_ = nullptr;
                wake_.notify_all();
            }
        }
        global.reset();
        if (cx) JS_DestroyContext(cx);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    State state_ = State::starting;
    JSRuntime* runtime_ = nullptr;
    const Script* request_ = nullptr;
    JS::Stencil* parsed_ = nullptr;
    std::string error_;
    std::thread thread_;
};

ParentRuntime* g_parent = nullptr;  // made with the first run's context; left up if exit finds a run live

void release_stencils();

void shut_down_at_exit() {
    std::lock_guard lock(g_context_mutex);
    // A run still live at exit belongs to a thread the process is abandoning; its engine stays up.
    if (g_live_runs == 0 && !g_shut_down) {
        g_shut_down = true;
        release_stencils();
        if (g_parent) g_parent->stop();
        JS_ShutDown();
    }
}

bool init_engine() {
    std::call_once(g_init_once, [] {
        g_init_ok = JS_Init();
        if (g_init_ok) std::atexit(shut_down_at_exit);
    });
    return g_init_ok;
}

// A run's context: a child of the parent runtime. Called under the context mutex.
JSContext* new_run_context() {
    if (!g_parent) g_parent = ParentRuntime::start();
    if (!g_parent) return nullptr;
    return JS_NewContext(k_heap_cap, g_parent->runtime());
}

std::size_t resident_bytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    int n = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return n == 2 ? resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// ---- Pending jobs: the run takes them one at a time ----

class JobQueue final : public JS::JobQueue {
public:
    explicit JobQueue(JSContext* cx) : jobs_(cx) {}

    JSObject* getIncumbentGlobal(JSContext* cx) override { return JS::CurrentGlobalOrNull(cx); }

    bool enqueuePromiseJob(JSContext* cx, JS::HandleObject, JS::HandleObject job, JS::HandleObject,
                           JS::HandleObject) override {
        if (!jobs_.append(job)) {
            JS_ReportOutOfMemory(cx);
            return false;
        }
        return true;
    }

    // The run drains the queue itself, one job at a time, to count them.
    void runJobs(JSContext*) override {}
    bool empty() const override { return next_ == jobs_.length(); }

    JSObject* take() {
        JSObject* job = jobs_[next_++];
        if (next_ == jobs_.length()) clear();
        return job;
    }

    // Must happen before the context is destroyed: the list is rooted in it.
    void clear() {
        jobs_.clear();
        next_ = 0;
    }

private:
    // Only a debugger saves the queue, and a run has none.
    js::UniquePtr<SavedJobQueue> saveJobQueue(JSContext*) override { return js::MakeUnique<SavedJobQueue>(); }

    JS::PersistentRooted<JS::GCVector<JSObject*, 0, js::SystemAllocPolicy>> jobs_;
    std::size_t next_ = 0;
};

// ---- The bounds: a watchdog thread asks the engine to call back; the callback judges ----

enum class Stop { none, timed_out, out_of_memory };

struct Watch {
    std::chrono::steady_clock::time_point deadline;
    std::size_t memory;
    std::size_t resident_at_start;
    Stop stop = Stop::none;  // written and read on the compile thread only
};

bool on_interrupt(JSContext* cx) {
    auto* watch = static_cast<Watch*>(JS_GetContextPrivate(cx));
    if (std::chrono::steady_clock::now() >= watch->deadline) {
        watch->stop = Stop::timed_out;
        return false;
    }
    std::size_t resident = resident_bytes();
    if (JS_GetGCParameter(cx, JSGC_BYTES) > watch->memory ||
        (resident > watch->resident_at_start && resident - watch->resident_at_start > watch->memory)) {
        watch->stop = Stop::out_of_memory;
        return false;
    }
    return true;
}

class Watchdog {
public:
    explicit Watchdog(JSContext* cx)
        : thread_([this, cx] {
              std::unique_lock lock(mutex_);
              while (!done_) {
                  if (wake_.wait_for(lock, k_watch_interval, [this] { return done_; })) break;
                  JS_RequestInterruptCallback(cx);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// ---- Errors ----

// The text of the pending exception ("TypeError: x is null (tailwind-v4.js:1)"), clearing it.
std::string take_exception(JSContext* cx) {
    JS::ExceptionStack stack(cx);
    if (!JS::StealPendingExceptionStack(cx, &stack)) return "uncatchable JavaScript exception";
    JS::ErrorReportBuilder report(cx);
    if (!report.init(cx, stack, JS::ErrorReportBuilder::NoSideEffects)) {
        JS_ClearPendingException(cx);
        return "JavaScript exception that could not be described";
    }
    std::string text = report.toStringResult() ? report.toStringResult().c_str() : "JavaScript exception";
    if (const JSErrorReport* r = report.report(); r && r->filename) {
        text += " (" + std::string(r->filename) + ":" + std::to_string(r->lineno) + ")";
    }
    return text;
}

// Why a failed step failed, when the failure ends the run: a bound, an engine out-of-memory, or an
// uncatchable termination. Ordinary exceptions give nothing and stay pending.
std::optional<std::string> ending_failure(JSContext* cx, const Watch& watch) {
    if (watch.stop == Stop::timed_out) return std::string(k_timed_out);
    if (watch.stop == Stop::out_of_memory || JS_IsThrowingOutOfMemory(cx)) {
        JS_ClearPendingException(cx);
        return std::string(k_out_of_memory);
    }
    if (!JS_IsExceptionPending(cx)) return "Tailwind compile was terminated";
    return std::nullopt;
}

bool define_strings(JSContext* cx, JS::HandleObject global, const char* name,
                    const std::vector<std::string>& texts) {
    JS::RootedObject array(cx, JS::NewArrayObject(cx, texts.size()));
    if (!array) return false;
    JS::RootedString text(cx);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        text = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(texts[i].data(), texts[i].size()));
        if (!text || !JS_DefineElement(cx, array, static_cast<uint32_t>(i), text, JSPROP_ENUMERATE)) {
            return false;
        }
    }
    return JS_DefineProperty(cx, global, name, array, JSPROP_ENUMERATE);
}

void set_script_options(JS::CompileOptions& options, const Script& script) {
    options.setFileAndLine(script.name, 1).setForceStrictMode();
}

// ---- Shared scripts: parsed once per process into stencils, which hold code and no engine state ----

struct SharedStencil {
    const char* text;
    std::size_t size;
    JS::Stencil* stencil;  // one reference, released at shut-down
};

std::mutex g_stencil_mutex;  // never held while taking the context mutex
std::vector<SharedStencil> g_stencils;

void release_stencils() {
    std::lock_guard lock(g_stencil_mutex);
    for (const SharedStencil& shared : g_stencils) JS::StencilRelease(shared.stencil);
    g_stencils.clear();
}

// Parses a shared script on the parent runtime's context.
JS::Stencil* parse_to_stencil(JSContext* cx, const Script& script, std::string& error) {
    JS::CompileOptions options(cx);
    set_script_options(options, script);
    JS::SourceText<mozilla::Utf8Unit> source;
    RefPtr<JS::Stencil> stencil;
    if (source.init(cx, script.source.data(), script.source.size(), JS::SourceOwnership::Borrowed)) {
        stencil = JS::CompileGlobalScriptToStencil(cx, options, source);
    }
    if (!stencil) {
        error = JS_IsExceptionPending(cx) ? take_exception(cx) : std::string("could not parse ") + script.name;
        JS_ClearPendingException(cx);
        return nullptr;
    }
    return stencil.forget().take();
}

// The stencil of a shared script, parsing it on first use; null and `error` on failure.
JS::Stencil* stencil_of(const Script& script, std::string& error) {
    std::lock_guard lock(g_stencil_mutex);
    for (const SharedStencil& shared : g_stencils) {
        if (shared.text == script.source.data() && shared.size == script.source.size()) return shared.stencil;
    }
    JS::Stencil* stencil = g_parent->parse(script, error);
    if (!stencil) return nullptr;
    try {
        g_stencils.push_back({script.source.data(), script.source.size(), stencil});
    } catch (...) {
        JS::StencilRelease(stencil);
        throw;
    }
    return stencil;
}

bool evaluate_script(JSContext* cx, const Script& script) {
    JS::RootedValue ignored(cx);
    if (script.shared) {
        std::string error;
        JS::Stencil* stencil = stencil_of(script, error);
        if (!stencil) {
            JS_ReportErrorUTF8(cx, "%s", error.c_str());
            return false;
        }
        JS::InstantiateOptions options;
        JS::RootedScript compiled(cx, JS::InstantiateGlobalStencil(cx, options, stencil));
        return compiled && JS_ExecuteScript(cx, compiled, &ignored);
    }
    JS::CompileOptions options(cx);
    set_script_options(options, script);
    JS::SourceText<mozilla::Utf8Unit> source;
    if (!source.init(cx, script.source.data(), script.source.size(), JS::SourceOwnership::Borrowed)) {
        return false;
    }
    return JS::Evaluate(cx, options, source, &ignored);
}

Result<std::string, std::string> read_output(JSContext* cx, JS::HandleObject global) {
    JS::RootedValue out(cx);
    if (!JS_GetProperty(cx, global, "__out", &out)) return err(take_exception(cx));
    if (!out.isObject()) return err(std::string("TypeError: __out is not an object"));
    JS::RootedObject element(cx, &out.toObject());
    JS::RootedValue text(cx);
    if (!JS_GetProperty(cx, element, "textContent", &text)) return err(take_exception(cx));
    if (!text.isString()) return err(std::string("TypeError: __out.textContent is not a string"));
    JS::RootedString string(cx, text.toString());
    JS::UniqueChars bytes = JS_EncodeStringToUTF8(cx, string);
    if (!bytes) return err(std::string(k_out_of_memory));
    return std::string(bytes.get());
}

// The steps of one run inside the global's realm; the context and the queue belong to the caller.
Result<std::string, std::string> run_in_realm(JSContext* cx, JobQueue& jobs, Watch& watch,
                                              const std::vector<std::string>& classes,
                                              const std::vector<std::string>& styles,
                                              std::span<const Script> scripts, std::size_t max_jobs) {
    static const JSClass global_class = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr,
                                         nullptr, nullptr};
    JS::RealmOptions options;
    JS::RootedObject global(cx, JS_NewGlobalObject(cx, &global_class, nullptr, JS::FireOnNewGlobalHook, options));
    if (!global) return err(std::string("could not create the JavaScript global"));
    JSAutoRealm realm(cx, global);
    if (!JS::InitRealmStandardClasses(cx) || !define_strings(cx, global, "__classes", classes) ||
        !define_strings(cx, global, "__styles", styles)) {
        if (auto ending = ending_failure(cx, watch)) return err(*ending);
        return err(take_exception(cx));
    }

    for (const Script& script : scripts) {
        if (evaluate_script(cx, script)) continue;
        if (auto ending = ending_failure(cx, watch)) return err(*ending);
        std::string exception = take_exception(cx);
        if (!script.page) return err(std::move(exception));
    }

    for (std::size_t run = 0; !jobs.empty() && run < max_jobs; ++run) {
        JS::RootedObject job(cx, jobs.take());
        JSAutoRealm job_realm(cx, job);
        JS::RootedValue ignored(cx);
        if (JS::Call(cx, JS::UndefinedHandleValue, job, JS::HandleValueArray::empty(), &ignored)) continue;
        if (auto ending = ending_failure(cx, watch)) return err(*ending);
        JS_ClearPendingException(cx);
    }

    return read_output(cx, global);
}

// Counts the run as live, so that the engine is not shut down beneath it.
struct LiveRun {
    LiveRun() {
        std::lock_guard lock(g_context_mutex);
        ++g_live_runs;
    }
    ~LiveRun() {
        std::lock_guard lock(g_context_mutex);
        --g_live_runs;
    }
};

}  // namespace

Result<std::string, std::string> evaluate(const std::vector<std::string>& classes,
                                          const std::vector<std::string>& styles,
                                          std::span<const Script> scripts, const Limits& limits) {
    if (!init_engine()) return err(std::string("the JavaScript engine could not be initialised"));
    LiveRun live;
    JSContext* cx = nullptr;
    {
        std::lock_guard lock(g_context_mutex);
        if (g_shut_down) return err(std::string("the JavaScript engine has shut down"));
        cx = new_run_context();
    }
    if (!cx) return err(std::string("could not create a JavaScript context"));
    JS_SetNativeStackQuota(cx, k_stack_quota);
    JS::ContextOptionsRef(cx).setWasm(false).setWasmBaseline(false).setWasmIon(false);

    Result<std::string, std::string> result = err(std::string("could not initialise the JavaScript context"));
    if (JS::InitSelfHostedCode(cx)) {
        Watch watch{std::chrono::steady_clock::now() + limits.deadline, limits.memory, resident_bytes()};
        JS_SetContextPrivate(cx, &watch);
        JobQueue jobs(cx);
        JS::SetJobQueue(cx, &jobs);
        if (JS_AddInterruptCallback(cx, on_interrupt)) {
            Watchdog watchdog(cx);
            result = run_in_realm(cx, jobs, watch, classes, styles, scripts, limits.max_jobs);
            // The caller need not wait for the teardown below: the final collection of the whole heap.
            deliver(result);
        }
        jobs.clear();
    }
    JS_DestroyContext(cx);
    return result;
}

}  // namespace design_core::tailwind::engine
